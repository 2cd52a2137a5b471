// The developer tool's shared pieces: subcommand registration, argument
// parsing with clear refusals, and output files that are never half-written.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zibber::lab {

// A refusal of the command line: printed as one line, exit status 2.
struct usageError {
    std::string message;
};

// The options of one subcommand: "--name value" pairs and "--flag" switches.
class args {
public:
    // `valued` lists the options that take a value, `flags` those that do not;
    // anything else is refused.
    args(std::span<const std::string> argv, const std::vector<std::string>& valued,
         const std::vector<std::string>& flags = {});

    bool has(const std::string& name) const;
    std::optional<std::string> get(const std::string& name) const;
    std::string require(const std::string& name) const;

    // Typed readers; a value that does not parse whole is refused.
    double number(const std::string& name, double fallback) const;
    std::int64_t integer(const std::string& name, std::int64_t fallback) const;
    std::int64_t integerIn(const std::string& name, std::int64_t fallback, std::int64_t lo, std::int64_t hi) const;
    // A comma-separated list of exactly `count` numbers.
    std::vector<double> numbers(const std::string& name, std::size_t count) const;
    // One of `choices`.
    std::string choice(const std::string& name, const std::string& fallback,
                       const std::vector<std::string>& choices) const;

private:
    std::map<std::string, std::string> values_;
};

double parseNumber(const std::string& text, const std::string& what);
std::int64_t parseInteger(const std::string& text, const std::string& what);

// Writes the whole file or nothing: the bytes go to a temporary beside the
// target, which is renamed over it at the end. Refuses an unwritable path.
void writeFile(const std::string& path, std::span<const std::uint8_t> bytes);

// Premultiplied 0xAARRGGBB words as little-endian bytes, the raw format.
std::vector<std::uint8_t> rawBytes(std::span<const std::uint32_t> pixels);
// Premultiplied 0xAARRGGBB words as an 8-bit RGBA PNG with straight alpha.
std::vector<std::uint8_t> pngBytes(std::span<const std::uint32_t> pixels, std::int64_t w, std::int64_t h);
// Straight (not premultiplied) 0xAARRGGBB words as an 8-bit RGBA PNG.
std::vector<std::uint8_t> pngBytesStraight(std::span<const std::uint32_t> pixels, std::int64_t w, std::int64_t h);

// A subcommand: takes its arguments (after the subcommand's name), returns
// the exit status; throws usageError for a bad command line.
using command = std::function<int(std::span<const std::string>)>;

struct registration {
    registration(const std::string& name, const std::string& usage, command run);
};

}  // namespace zibber::lab
