/*
 * Encodes 8-bit RGB pixels as a PNG held in a string, in two ways. The plain encoder stores the
 * rows uncompressed; the packed one filters rows so that flat areas become zeros and writes those
 * as runs in deflate's fixed code. Both build a zlib stream that ends in the Adler-32 of the
 * filtered rows, not of the compressed bytes, and pass it to the same assembly step for the
 * signature and chunks.
 */
#include "Png.h"

#include <algorithm>
#include <array>

namespace {

// The checksum starts at `from`, so a chunk can be summed in place at the end of the growing
// output.
std::uint32_t crc32(const std::string &data, size_t from)
{
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    std::uint32_t c = 0xFFFFFFFFu;
    for (size_t i = from; i < data.size(); ++i)
        c = table[(c ^ static_cast<unsigned char>(data[i])) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// PNG and the zlib trailer want the high byte first: 0x01020304 goes out as 01 02 03 04.
void put32(std::string &out, std::uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

void chunk(std::string &out, const char *type, const std::string &data)
{
    put32(out, static_cast<std::uint32_t>(data.size()));
    // The length field counts the data alone, while the CRC covers type and data but not the
    // length, so the start is taken after the length is written.
    const size_t start = out.size();
    out += type;
    out += data;
    put32(out, crc32(out, start));
}

// Adler-32, summed as the bytes come.
class Adler32
{
public:
    // The sums carry over between calls, so the input may arrive in pieces of any size.
    void add(const std::uint8_t *data, size_t size)
    {
        while (size > 0) {
            // 5552 bytes is the most that cannot overflow before the modulo.
            const size_t n = std::min<size_t>(size, 5552);
            for (size_t i = 0; i < n; ++i) {
                _a += data[i];
                _b += _a;
            }
            _a %= 65521;
            _b %= 65521;
            data += n;
            size -= n;
        }
    }
    std::uint32_t value() const { return (_b << 16) | _a; }

private:
    std::uint32_t _a = 1, _b = 0;
};

std::string assemble(int width, int height, const std::string &zlibStream)
{
    std::string header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    // The explicit size 5 is needed because the literal contains zero bytes, which would otherwise
    // end the string early.
    header += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace

    std::string png = "\x89PNG\r\n\x1a\n";
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", zlibStream);
    chunk(png, "IEND", {});
    return png;
}

// Deflate bits go out least significant first; Huffman codes most significant first.
class BitWriter
{
public:
    explicit BitWriter(std::string &out)
        : _out(out)
    {}
    // Fewer than 8 bits stay pending between calls. A count of 0 adds nothing, which length codes
    // without extra bits rely on.
    void bits(std::uint32_t value, int count)
    {
        _pending |= static_cast<std::uint64_t>(value & ((1u << count) - 1)) << _filled;
        _filled += count;
        while (_filled >= 8) {
            _out.push_back(static_cast<char>(_pending & 0xFF));
            _pending >>= 8;
            _filled -= 8;
        }
    }
    void code(std::uint32_t value, int length)
    {
        // Turns the code round because bits() sends the low bit first: 0x30 in 8 bits becomes
        // 0x0C.
        std::uint32_t reversed = 0;
        for (int i = 0; i < length; ++i)
            reversed |= ((value >> i) & 1) << (length - 1 - i);
        bits(reversed, length);
    }
    void flush()
    {
        if (_filled > 0)
            _out.push_back(static_cast<char>(_pending & 0xFF));
        _pending = 0;
        _filled = 0;
    }

private:
    std::string &_out;
    std::uint64_t _pending = 0;
    int _filled = 0;
};

// A symbol of the fixed Huffman code of deflate (literals 0-255, end 256, lengths 257-285).
void fixedSymbol(BitWriter &w, int symbol)
{
    if (symbol < 144)
        w.code(0x30 + symbol, 8);
    else if (symbol < 256)
        w.code(0x190 + (symbol - 144), 9);
    else if (symbol < 280)
        w.code(symbol - 256, 7);
    else
        w.code(0xC0 + (symbol - 280), 8);
}

// A match of `length` (3 to 258) bytes at distance 1: a run of the byte before.
void runOfPrevious(BitWriter &w, size_t length)
{
    static const std::array<std::uint16_t, 29> base = {3,  4,  5,  6,   7,   8,   9,   10,  11, 13,
                                                       15, 17, 19, 23,  27,  31,  35,  43,  51, 59,
                                                       67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const std::array<std::uint8_t, 29> extra = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                       2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    // Finds the largest base not above the length. Length 20 stops at base 19, index 12: symbol
    // 269, then the remainder 1 in 2 extra bits. A length under 3 would run past the front of the
    // table.
    size_t code = base.size() - 1;
    while (base[code] > length)
        --code;
    fixedSymbol(w, 257 + static_cast<int>(code));
    w.bits(static_cast<std::uint32_t>(length - base[code]), extra[code]);
    w.code(0, 5); // distance code 0: one byte back
}

// Writes bytes as literals, and repeats of the byte before as runs (matches at distance 1).
class RunEncoder
{
public:
    explicit RunEncoder(BitWriter &w)
        : _w(w)
    {}
    void add(const std::vector<std::uint8_t> &bytes)
    {
        _adler.add(bytes.data(), bytes.size());
        for (const auto byte : bytes) {
            // _started keeps a leading zero byte from matching the initial _last. 258 is deflate's
            // longest match, so 300 equal bytes become a literal, a run of 258, another literal
            // and a run of 40.
            if (_started && byte == _last && _run < 258) {
                ++_run;
                continue;
            }
            flushRun();
            fixedSymbol(_w, byte);
            _last = byte;
            _started = true;
        }
    }
    void finish() { flushRun(); }
    std::uint32_t adler() const { return _adler.value(); }

private:
    void flushRun()
    {
        // Deflate has no match shorter than 3, so one or two repeats go out as literals.
        if (_run >= 3)
            runOfPrevious(_w, _run);
        else
            for (size_t i = 0; i < _run; ++i)
                fixedSymbol(_w, _last);
        _run = 0;
    }

    BitWriter &_w;
    Adler32 _adler;
    std::uint8_t _last = 0;
    bool _started = false;
    size_t _run = 0;
};

} // namespace

// `rgb` must hold width * height * 3 bytes, row by row from the top.
std::string encodePng(int width, int height, const std::vector<std::uint8_t> &rgb)
{
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (static_cast<size_t>(width) * 3 + 1));
    for (int y = 0; y < height; ++y) {
        raw.push_back('\0'); // filter: none
        raw.append(reinterpret_cast<const char *>(rgb.data()) + static_cast<size_t>(y) * width * 3,
                   static_cast<size_t>(width) * 3);
    }

    // zlib stream of stored deflate blocks, then Adler-32.
    std::string z = "\x78\x01";
    size_t pos = 0;
    // A stored block holds at most 65535 bytes, and its length is followed by the complement.
    // 70000 bytes give blocks of 65535 and 4465, with only the second marked last. Testing at the
    // end writes one block even for empty input.
    do {
        const size_t len = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + len == raw.size();
        z.push_back(last ? '\x01' : '\x00');
        z.push_back(static_cast<char>(len & 0xFF));
        z.push_back(static_cast<char>(len >> 8));
        z.push_back(static_cast<char>(~len & 0xFF));
        z.push_back(static_cast<char>((~len >> 8) & 0xFF));
        z.append(raw, pos, len);
        pos += len;
    } while (pos < raw.size());
    Adler32 adler;
    adler.add(reinterpret_cast<const std::uint8_t *>(raw.data()), raw.size());
    put32(z, adler.value());
    return assemble(width, height, z);
}

std::string encodePngPacked(int width, int height, const std::vector<std::uint8_t> &rgb)
{
    std::string z = "\x78\x01";
    BitWriter w(z);
    w.bits(1, 1); // last block
    w.bits(1, 2); // fixed codes
    RunEncoder runs(w);

    // A row that repeats the one above becomes zeros with the "up" filter; any other row
    // takes the "sub" filter (difference to the left neighbour), so flat areas are zeros too.
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<std::uint8_t> sub(stride + 1), repeat(stride + 1, 0);
    sub[0] = 1;
    repeat[0] = 2;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t *row = rgb.data() + static_cast<size_t>(y) * stride;
        // The first row has none above it to compare with, so it takes the "sub" filter.
        if (y > 0 && std::equal(row, row + stride, row - stride)) {
            runs.add(repeat);
            continue;
        }
        // Differences wrap modulo 256, as PNG filters do: 250 after 10 on the left gives 240, 10
        // after 250 gives 16.
        for (size_t x = 0; x < stride; ++x)
            sub[x + 1] = static_cast<std::uint8_t>(row[x] - (x >= 3 ? row[x - 3] : 0));
        runs.add(sub);
    }
    // The order matters: the pending run must precede the end symbol, and the bits must be padded
    // to a full byte before the checksum is appended directly to z.
    runs.finish();
    fixedSymbol(w, 256);
    w.flush();
    put32(z, runs.adler());
    return assemble(width, height, z);
}
