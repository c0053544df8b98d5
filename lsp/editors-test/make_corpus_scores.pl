#!/usr/bin/perl
# Makes one score of each corpus song: every part of its MML@ strings in a
# channel section of its own. Usage: make_corpus_scores.pl CORPUS_DIR OUT_DIR
use strict;
use warnings;

my ($corpus, $out) = @ARGV;
my @files = (glob("$corpus/*.mml"), glob("$corpus/assembled/*.mml"));
for my $file (sort @files) {
    open(my $in, '<:raw', $file) or die "$file: $!";
    local $/;
    my $text = <$in>;
    close($in);
    my @parts;
    while ($text =~ /mml@([^;]*);/gi) {
        for my $part (split(/,/, $1, -1)) {
            $part =~ s/[\r\n]//g;
            push(@parts, $part) if length($part);
        }
    }
    next unless @parts;
    (my $name = $file) =~ s{.*/}{};
    $name =~ s/\.mml$//;
    open(my $score, '>:raw', "$out/$name.3mle") or die "$out/$name.3mle: $!";
    print $score "[Settings]\nTitle=$name\n\n";
    for my $n (0 .. $#parts) {
        printf $score "[Part %d]\n%s\n\n", $n + 1, $parts[$n];
    }
    close($score);
}
