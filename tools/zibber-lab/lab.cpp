/*
 * Runs a command-line tool whose commands enter themselves in a shared table before main starts.
 * main looks up the first argument there and passes the remaining ones to the command, which reads
 * them through args. Bad input and failed writes are thrown as usageError from any depth and
 * turned into one message and exit code 2 in main. The rest serves the commands' output: pixels
 * are turned into raw bytes or PNG in memory, and writeFile then puts the finished bytes in place.
 */
#include "lab.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace zibber::lab {

// The argument after a valued option is taken as it stands, even if it starts with a dash, so
// "--hover -1" works. If an option is repeated, the last value wins.
args::args(std::span<const std::string> argv, const std::vector<std::string>& valued,
           const std::vector<std::string>& flags) {
    for (std::size_t i = 0; i < argv.size(); ++i) {
        const std::string& a = argv[i];
        if (std::find(flags.begin(), flags.end(), a) != flags.end()) {
            values_[a] = "";
        } else if (std::find(valued.begin(), valued.end(), a) != valued.end()) {
            if (i + 1 >= argv.size()) throw usageError{"option " + a + " needs a value"};
            values_[a] = argv[++i];
        } else {
            throw usageError{"unknown option: " + a};
        }
    }
}

bool args::has(const std::string& name) const { return values_.count(name) != 0; }

std::optional<std::string> args::get(const std::string& name) const {
    auto it = values_.find(name);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::string args::require(const std::string& name) const {
    auto v = get(name);
    if (!v) throw usageError{"missing required option " + name};
    return *v;
}

double parseNumber(const std::string& text, const std::string& what) {
    if (text.empty()) throw usageError{what + ": expected a number, got nothing"};
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    // The whole text must be used up, so "1.5x" fails. ERANGE covers values too large or too small
    // for a double, and v != v is true only for NaN. Infinity passes, so callers that need a
    // finite number must check for it.
    if (end != text.c_str() + text.size() || errno == ERANGE || v != v) {
        throw usageError{what + ": not a number: " + text};
    }
    return v;
}

std::int64_t parseInteger(const std::string& text, const std::string& what) {
    std::int64_t v = 0;
    const char* first = text.c_str();
    const char* last = first + text.size();
    // from_chars does not accept a leading plus sign, so it is skipped by hand.
    if (first != last && *first == '+') ++first;
    auto [p, ec] = std::from_chars(first, last, v);
    // Overflow is reported through ec, and trailing characters leave p short of the end: "12abc"
    // stops at the "a".
    if (text.empty() || ec != std::errc() || p != last) throw usageError{what + ": not an integer: " + text};
    return v;
}

double args::number(const std::string& name, double fallback) const {
    auto v = get(name);
    return v ? parseNumber(*v, name) : fallback;
}

std::int64_t args::integer(const std::string& name, std::int64_t fallback) const {
    auto v = get(name);
    return v ? parseInteger(*v, name) : fallback;
}

std::int64_t args::integerIn(const std::string& name, std::int64_t fallback, std::int64_t lo,
                             std::int64_t hi) const {
    std::int64_t v = integer(name, fallback);
    // The fallback goes through the same check, so it has to lie within the range as well.
    if (v < lo || v > hi) {
        throw usageError{name + ": " + std::to_string(v) + " is outside " + std::to_string(lo) + ".." +
                         std::to_string(hi)};
    }
    return v;
}

std::vector<double> args::numbers(const std::string& name, std::size_t count) const {
    std::string text = require(name);
    std::vector<double> out;
    std::size_t start = 0;
    while (true) {
        std::size_t comma = text.find(',', start);
        // For "1,2" the pieces are "1" and "2". In the last round comma is npos, and substr cuts
        // the oversized length at the end of the text. An empty piece, as in "1,", is refused by
        // parseNumber.
        out.push_back(parseNumber(text.substr(start, comma - start), name));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    if (out.size() != count) {
        throw usageError{name + ": expected " + std::to_string(count) + " comma-separated numbers, got " +
                         std::to_string(out.size())};
    }
    return out;
}

std::string args::choice(const std::string& name, const std::string& fallback,
                         const std::vector<std::string>& choices) const {
    std::string v = get(name).value_or(fallback);
    if (std::find(choices.begin(), choices.end(), v) == choices.end()) {
        std::string all;
        for (const auto& c : choices) all += (all.empty() ? "" : "|") + c;
        throw usageError{name + ": expected " + all + ", got " + v};
    }
    return v;
}

// Writes to a temporary file beside the target and renames it when complete, so a failed write
// leaves an existing target as it was. The same directory is used so that the rename stays within
// one file system.
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes) {
    namespace fs = std::filesystem;
    fs::path target(path);
    if (path.empty()) throw usageError{"empty output path"};
    // A bare file name has an empty parent path, which is_directory would reject, so the current
    // directory stands in for it.
    fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) throw usageError{"cannot write " + path + ": no such directory"};
    if (fs::is_directory(target, ec)) throw usageError{"cannot write " + path + ": it is a directory"};
    std::string tempName = ".";
    tempName += target.filename().string();
    tempName += ".partial";
    // For "out/menu.png" this is "out/.menu.png.partial".
    fs::path temp = dir / tempName;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw usageError{"cannot write " + path};
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Forces the buffered bytes out, so that an error such as a full disk shows up in the test
        // below and not unnoticed in the destructor.
        out.flush();
        if (!out) {
            out.close();
            fs::remove(temp, ec);
            throw usageError{"cannot write " + path};
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        throw usageError{"cannot write " + path};
    }
}

// Shifting fixes the order as lowest byte first on any machine: 0x11223344 becomes 44 33 22 11.
std::vector<std::uint8_t> rawBytes(std::span<const std::uint32_t> pixels) {
    std::vector<std::uint8_t> out;
    out.reserve(pixels.size() * 4);
    for (std::uint32_t p : pixels) {
        for (int b = 0; b < 4; ++b) out.push_back(static_cast<std::uint8_t>(p >> (8 * b)));
    }
    return out;
}

namespace {

// libpng calls this with each piece of output; the pointer it hands back is the vector registered
// in encodePng.
void appendPng(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

std::vector<std::uint8_t> encodePng(const std::vector<std::uint8_t>& rgba, std::int64_t w, std::int64_t h) {
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        png_destroy_write_struct(&png, &info);
        throw usageError{"cannot encode PNG"};
    }
    // No error handler was given, so libpng reports a failure by jumping back to this point with a
    // nonzero result. The structures are released here before the error is thrown on.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw usageError{"cannot encode PNG"};
    }
    png_set_write_fn(png, &out, appendPng, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (std::int64_t i = 0; i < h; ++i) {
        // Row i starts at byte i * w * 4, so rgba must hold at least w * h * 4 bytes.
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<std::size_t>(i * w * 4)]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

}  // namespace

// Reorders each pixel from alpha, red, green, blue, highest byte first, to the RGBA bytes PNG
// expects: 0x80FF4000 becomes FF 40 00 80. The values themselves stay unchanged.
std::vector<std::uint8_t> pngBytesStraight(std::span<const std::uint32_t> pixels, std::int64_t w, std::int64_t h) {
    std::vector<std::uint8_t> rgba;
    rgba.reserve(pixels.size() * 4);
    for (std::uint32_t p : pixels) {
        rgba.push_back(static_cast<std::uint8_t>(p >> 16));
        rgba.push_back(static_cast<std::uint8_t>(p >> 8));
        rgba.push_back(static_cast<std::uint8_t>(p));
        rgba.push_back(static_cast<std::uint8_t>(p >> 24));
    }
    return encodePng(rgba, w, h);
}

// Undoes premultiplied alpha on a copy, since PNG stores colours that are not multiplied by alpha.
std::vector<std::uint8_t> pngBytes(std::span<const std::uint32_t> pixels, std::int64_t w, std::int64_t h) {
    std::vector<std::uint32_t> straight(pixels.begin(), pixels.end());
    for (std::uint32_t& p : straight) {
        std::uint32_t a = p >> 24;
        // Avoids dividing by zero; a fully transparent pixel is written as all zeros.
        if (a == 0) {
            p = 0;
            continue;
        }
        // Adding a / 2 rounds to nearest: colour 64 at alpha 128 gives (16320 + 64) / 128 = 128.
        // The cap matters when a colour exceeds its alpha, as the result would otherwise spill
        // into the next channel.
        auto un = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
        p = a << 24 | un(p >> 16 & 255) << 16 | un(p >> 8 & 255) << 8 | un(p & 255);
    }
    return pngBytesStraight(straight, w, h);
}

namespace {
struct entry {
    std::string usage;
    command run;
};
// A static inside the function is created on first use, so registrations in other source files can
// run in any order before main. The map also keeps the usage list sorted by name.
std::map<std::string, entry>& registry() {
    static std::map<std::string, entry> r;
    return r;
}
}  // namespace

registration::registration(const std::string& name, const std::string& usage, command run) {
    registry()[name] = entry{usage, std::move(run)};
}

}  // namespace zibber::lab

int main(int argc, char** argv) {
    using namespace zibber::lab;
    auto& commands = registry();
    auto usage = [&commands](FILE* to) {
        std::fprintf(to, "usage: zibber-lab COMMAND [OPTIONS]\n");
        for (const auto& [name, e] : commands) std::fprintf(to, "  %s\n", e.usage.c_str());
    };
    if (argc < 2) {
        std::fprintf(stderr, "zibber-lab: missing command\n");
        usage(stderr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        usage(stdout);
        return 0;
    }
    auto it = commands.find(name);
    if (it == commands.end()) {
        std::fprintf(stderr, "zibber-lab: unknown command: %s\n", name.c_str());
        usage(stderr);
        return 2;
    }
    // Must outlive the call, because the command receives only a span over these strings.
    std::vector<std::string> rest(argv + 2, argv + argc);
    try {
        return it->second.run(rest);
    } catch (const usageError& e) {
        std::fprintf(stderr, "zibber-lab %s: %s\n", name.c_str(), e.message.c_str());
        return 2;
    }
}
