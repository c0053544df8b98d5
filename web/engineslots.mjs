// Writes engineslots.h, the C++ side of what the module's entry and the
// page's engine share, from engineslots.json: an enum for each group of
// numbers, and for each result a struct with the function that writes it to
// a result block in the order its fields are listed, which is the order
// engine.js reads them in. Usage: node engineslots.mjs JSON HEADER
import fs from 'node:fs';

const [jsonFile, headerFile] = process.argv.slice(2);
if (!jsonFile || !headerFile) {
    console.error('usage: node engineslots.mjs JSON HEADER');
    process.exit(2);
}
const slots = JSON.parse(fs.readFileSync(jsonFile, 'utf8'));
const lines = [
    '// Written by the build from web/engineslots.json, which the page\'s engine.js',
    '// reads too: the numbers and the fields of the results are changed there.',
    '#pragma once',
    '',
    '#include <cstdint>',
    '#include <string>',
    '#include <vector>',
    '',
    '#include "web/resultwriter.h"',
    '',
    'namespace engineslots {',
];

// "InputSlot" -> "INPUT_SLOT_": a list numbers its names from 0 and ends with
// a count; an object gives each name its number.
for (const [group, names] of Object.entries(slots)) {
    if (group === 'Results') continue;
    const prefix = `${group.replace(/([a-z])([A-Z])/g, '$1_$2').toUpperCase()}_`;
    lines.push('', `enum ${group} {`);
    const entries = Array.isArray(names) ? names.map((name, index) => [name, index]) : Object.entries(names);
    for (const [name, value] of entries) lines.push(`    ${prefix}${name} = ${value},`);
    if (Array.isArray(names)) lines.push(`    ${prefix}COUNT = ${names.length},`);
    lines.push('};');
}

lines.push('',
    '// The fields of a result block: numbers, flags (a number, 1 or 0), texts and',
    '// byte strings, records and lists of them (their count, then each).',
    'inline void Write(ResultWriter& out, std::uint32_t nValue) { out.AddNumber(nValue); }',
    'inline void Write(ResultWriter& out, bool bValue) { out.AddNumber(bValue ? 1 : 0); }',
    'inline void Write(ResultWriter& out, const std::string& strValue) { out.AddBytes(strValue); }',
    'template <typename Item>',
    'void Write(ResultWriter& out, const std::vector<Item>& items) {',
    '    out.AddNumber(static_cast<std::uint32_t>(items.size()));',
    '    for (const Item& item : items) Write(out, item);',
    '}');

const capital = (name) => name[0].toUpperCase() + name.slice(1);
const defined = new Set();
function cppType(type) {
    if (type.endsWith('[]')) return `std::vector<${cppType(type.slice(0, -2))}>`;
    if (type === 'number') return 'std::uint32_t';
    if (type === 'flag') return 'bool';
    if (type === 'text' || type === 'bytes') return 'std::string';
    if (!defined.has(type)) throw new Error(`${jsonFile}: ${type} is used before it is listed`);
    return `st${type}`;
}
function cppName(name, type) {
    if (type.endsWith('[]') || !['number', 'flag', 'text', 'bytes'].includes(type)) return name;
    return { number: 'n', flag: 'b', text: 'str', bytes: 'str' }[type] + capital(name);
}
for (const [record, fields] of Object.entries(slots.Results)) {
    const members = fields.map(([name, type]) => {
        const initial = type === 'number' ? ' = 0' : type === 'flag' ? ' = false' : '';
        return `    ${cppType(type)} ${cppName(name, type)}${initial};`;
    });
    lines.push('', `struct st${record} {`, ...members, '};',
        `inline void Write(ResultWriter& out, const st${record}& value) {`,
        ...fields.map(([name, type]) => `    Write(out, value.${cppName(name, type)});`), '}');
    defined.add(record);
}
lines.push('', '}  // namespace engineslots', '');
fs.writeFileSync(headerFile, lines.join('\n'));
