#include "engine/audio/ogg_vorbis_headers.hpp"

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <vector>

namespace engine {
namespace {

constexpr std::size_t k_PageHeader = 27;  // up to and with the segment count
// The first page holds the identification header alone; the tail is searched for the last
// page as far back as a large page reaches.
constexpr std::size_t k_FirstBytes = 4096;
constexpr std::size_t k_TailBytes = 16384;
constexpr std::size_t k_IdentificationHeader = 30;

std::uint32_t Little32(const unsigned char* b) {
    return std::uint32_t{b[0]} | (std::uint32_t{b[1]} << 8) | (std::uint32_t{b[2]} << 16) | (std::uint32_t{b[3]} << 24);
}

std::int64_t Little64(const unsigned char* b) {
    return static_cast<std::int64_t>(std::uint64_t{Little32(b)} | (std::uint64_t{Little32(b + 4)} << 32));
}

// The Ogg page checksum: CRC-32 of polynomial 0x04C11DB7, most significant bit first, over
// the page with its checksum field taken as zero.
std::uint32_t PageChecksum(const unsigned char* page, std::size_t size) {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned char byte = (i >= 22 && i < 26) ? 0 : page[i];
        crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

struct Page {
    std::uint8_t flags;
    std::int64_t granule;
    std::uint32_t serial;
    const unsigned char* body;
    std::size_t bodySize;
};

// The page that starts at `bytes`, when it is whole within `available` bytes and its checksum is right.
std::optional<Page> PageAt(const unsigned char* bytes, std::size_t available) {
    if (available < k_PageHeader || std::memcmp(bytes, "OggS", 4) != 0 || bytes[4] != 0) return std::nullopt;
    const std::size_t segments = bytes[26];
    if (available < k_PageHeader + segments) return std::nullopt;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i) body += bytes[k_PageHeader + i];
    const std::size_t size = k_PageHeader + segments + body;
    if (available < size || Little32(bytes + 22) != PageChecksum(bytes, size)) return std::nullopt;
    return Page{bytes[5], Little64(bytes + 6), Little32(bytes + 14), bytes + k_PageHeader + segments, body};
}

bool ReadAt(std::ifstream& in, std::uint64_t at, std::vector<unsigned char>& bytes) {
    in.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())));
}

OggVorbisHeaders Fail(const char* why) {
    OggVorbisHeaders headers;
    headers.error = why;
    return headers;
}

}  // namespace

OggVorbisHeaders ReadOggVorbisHeaders(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return Fail("it cannot be read");
    const auto size = static_cast<std::uint64_t>(in.tellg());

    std::vector<unsigned char> first(std::min<std::uint64_t>(size, k_FirstBytes));
    if (!ReadAt(in, 0, first)) return Fail("it cannot be read");
    const std::optional<Page> opening = PageAt(first.data(), first.size());
    constexpr std::uint8_t k_BeginsStream = 0x02;
    if (!opening || !(opening->flags & k_BeginsStream) || opening->bodySize < k_IdentificationHeader ||
        std::memcmp(opening->body, "\x01vorbis", 7) != 0)
        return Fail("it is not Ogg Vorbis, or its first page is damaged");
    const unsigned char* id = opening->body;
    OggVorbisHeaders headers;
    headers.channels = id[11];
    headers.rate = static_cast<int>(Little32(id + 12));
    if (Little32(id + 7) != 0) return Fail("its Vorbis version is not supported");
    if (headers.channels == 0 || headers.rate <= 0 || !(id[29] & 1)) return Fail("its headers are damaged");

    std::vector<unsigned char> tail(std::min<std::uint64_t>(size, k_TailBytes));
    if (!ReadAt(in, size - tail.size(), tail)) return Fail("it cannot be read");
    for (std::size_t at = tail.size() >= k_PageHeader ? tail.size() - k_PageHeader + 1 : 0; at-- > 0;) {
        const std::optional<Page> page = PageAt(tail.data() + at, tail.size() - at);
        if (!page) continue;
        if (page->serial != opening->serial) break;  // a chained or interleaved stream: the decoder sorts it out
        if (page->granule < 0) continue;            // no packet ends on this page
        if (page->granule == 0) return Fail("it holds no sound");
        headers.frames = static_cast<std::size_t>(page->granule);
        headers.result = OggVorbisHeaders::Result::Read;
        return headers;
    }
    headers.result = OggVorbisHeaders::Result::NeedsDecoder;
    return headers;
}

}  // namespace engine
