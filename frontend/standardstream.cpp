// The buffer between the program's messages and a standard stream.
#include "frontend/standardstream.h"

#include <cstring>

namespace {

// As much as a C++ standard stream holds on Linux before it writes.
constexpr std::size_t kBufferSize = 8192;

}  // namespace

StandardStream::Buffer::Buffer(StandardChannel::Which which) : channel(which), bytes(kBufferSize) {
    setp(bytes.data(), bytes.data() + bytes.size());
}

bool StandardStream::Buffer::Drain() {
    const std::size_t nHeld = static_cast<std::size_t>(pptr() - pbase());
    setp(bytes.data(), bytes.data() + bytes.size());
    return nHeld == 0 || channel.Write(bytes.data(), nHeld);
}

StandardStream::Buffer::int_type StandardStream::Buffer::overflow(int_type ch) {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

std::streamsize StandardStream::Buffer::xsputn(const char* pBytes, std::streamsize nSize) {
    const auto nCount = static_cast<std::size_t>(nSize);
    if (nCount > static_cast<std::size_t>(epptr() - pptr())) {
        if (!Drain()) return 0;
        // A large piece goes out as it is, not through the buffer.
        if (nCount >= bytes.size()) return channel.Write(pBytes, nCount) ? nSize : 0;
    }
    std::memcpy(pptr(), pBytes, nCount);
    pbump(static_cast<int>(nCount));
    return nSize;
}

int StandardStream::Buffer::sync() {
    return Drain() ? 0 : -1;
}

StandardStream::StandardStream(StandardChannel::Which which, bool bUnbuffered)
    : std::ostream(nullptr), buffer(which) {
    rdbuf(&buffer);
    if (bUnbuffered) setf(std::ios::unitbuf);
}

StandardStream::~StandardStream() {
    flush();
}
