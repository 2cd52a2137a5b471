/*
 * Packs the icons' homes, the view origin and two list-view settings into bytes, and keeps them in
 * one registry value of the current user. Writing encodes the record and stores it under a
 * volatile key, which outlives the process but not a restart of Windows; reading fetches the bytes
 * and accepts them only if they decode in full. The encoder and decoder must keep the same fields,
 * widths and order. Registry failures are not reported: a failed read looks like no record.
 */
#include "icons/recovery.h"

#include <cstring>

namespace zibber {
namespace {

constexpr const char16_t* kKeyPath = u"Software\\Zibber";
constexpr const char16_t* kValueName = u"IconHomes";
constexpr std::uint32_t kMagic = 0x3152425A;  // "ZBR1"
constexpr std::uint32_t kAutoArrangeBit = 1, kSnapToGridBit = 2;
// No more homes than the toy records, no longer labels than it reads.
constexpr std::size_t kMaxHomes = 256;
// Counted in 16-bit units, and small enough for the 16-bit length stored before each label.
constexpr std::size_t kMaxLabel = 1024;
constexpr std::uint32_t kMaxBytes = 16 + kMaxHomes * (16 + 2 + 2 * kMaxLabel);

// Appends each value's raw bytes with no padding, so the type given to put decides the stored
// width.
struct writer {
    std::vector<std::uint8_t> out;
    template <class T>
    void put(T v) {
        std::uint8_t b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        out.insert(out.end(), b, b + sizeof(T));
    }
};

// Once a read runs short, `good` stays false and later reads give zero, so a caller can read
// several fields and check once.
struct reader {
    std::span<const std::uint8_t> in;
    std::size_t at = 0;
    bool good = true;
    template <class T>
    T get() {
        T v{};
        if (!good || in.size() - at < sizeof(T)) {
            good = false;
            return v;
        }
        std::memcpy(&v, in.data() + at, sizeof(T));
        at += sizeof(T);
        return v;
    }
};

}  // namespace

std::vector<std::uint8_t> encodeRecovery(const recoveryRecord& record) {
    writer w;
    w.put(kMagic);
    w.put<std::uint32_t>((record.autoArrange ? kAutoArrangeBit : 0) | (record.snapToGrid ? kSnapToGridBit : 0));
    w.put(record.viewOrigin.X);
    w.put(record.viewOrigin.Y);
    // The count stored is the clamped one, so it agrees with the homes that follow.
    const std::size_t n = std::min(record.homes.size(), kMaxHomes);
    w.put(static_cast<std::uint32_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
        const recoveryRecord::home& h = record.homes[k];
        w.put(h.idx);
        w.put(h.x);
        w.put(h.y);
        const std::size_t len = std::min(h.label.size(), kMaxLabel);
        w.put(static_cast<std::uint16_t>(len));
        for (std::size_t c = 0; c < len; ++c) w.put(static_cast<std::uint16_t>(h.label[c]));
    }
    return w.out;
}

std::optional<recoveryRecord> decodeRecovery(std::span<const std::uint8_t> bytes) {
    reader r{bytes};
    // Input too short for the magic number reads as zero and is refused here too.
    if (r.get<std::uint32_t>() != kMagic) return std::nullopt;
    recoveryRecord record;
    const auto flags = r.get<std::uint32_t>();
    // Flags of 3 set both settings; 4 has an unknown bit, so the whole record is refused.
    if (flags & ~(kAutoArrangeBit | kSnapToGridBit)) return std::nullopt;
    record.autoArrange = (flags & kAutoArrangeBit) != 0;
    record.snapToGrid = (flags & kSnapToGridBit) != 0;
    record.viewOrigin.X = r.get<std::int32_t>();
    record.viewOrigin.Y = r.get<std::int32_t>();
    const auto n = r.get<std::uint32_t>();
    // Checked before the resize, so a damaged count cannot ask for a huge allocation.
    if (!r.good || n > kMaxHomes) return std::nullopt;
    record.homes.resize(n);
    // A home with a label of three units takes 8 + 4 + 4 + 2 + 6 = 24 bytes.
    for (recoveryRecord::home& h : record.homes) {
        h.idx = r.get<std::int64_t>();
        h.x = r.get<std::int32_t>();
        h.y = r.get<std::int32_t>();
        const auto len = r.get<std::uint16_t>();
        if (!r.good || len > kMaxLabel || h.idx < 0) return std::nullopt;
        h.label.resize(len);
        for (char16_t& c : h.label) c = static_cast<char16_t>(r.get<std::uint16_t>());
    }
    // Catches a last label that was cut short, and bytes left over after the last home.
    if (!r.good || r.at != bytes.size()) return std::nullopt;
    return record;
}

void writeRecovery(const recoveryRecord& record) {
    const std::vector<std::uint8_t> bytes = encodeRecovery(record);
    handle key = 0;
    if (win->RegCreateKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, nullptr, REG_OPTION_VOLATILE, KEY_SET_VALUE, nullptr,
                             &key, nullptr) != ERROR_SUCCESS) {
        return;
    }
    win->RegSetValueExW(key, kValueName, 0, REG_BINARY, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    win->RegCloseKey(key);
}

std::optional<recoveryRecord> readRecovery() {
    handle key = 0;
    if (win->RegOpenKeyExW(HKEY_CURRENT_USER, kKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::uint32_t type = 0, size = 0;
    std::optional<recoveryRecord> record;
    if (win->RegQueryValueExW(key, kValueName, nullptr, &type, nullptr, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size <= kMaxBytes) {
        std::vector<std::uint8_t> bytes(size);
        // `size` goes in as the buffer's capacity and comes back as the bytes stored, which can be
        // fewer if the value changed between the two queries. The buffer is cut to match, since
        // decoding refuses leftover bytes.
        if (win->RegQueryValueExW(key, kValueName, nullptr, &type, bytes.data(), &size) == ERROR_SUCCESS &&
            size <= bytes.size()) {
            bytes.resize(size);
            record = decodeRecovery(bytes);
        }
    }
    win->RegCloseKey(key);
    return record;
}

// Removes the whole key, with the value in it; when there is no key the call just fails, and the
// result is ignored.
void deleteRecovery() { win->RegDeleteKeyW(HKEY_CURRENT_USER, kKeyPath); }

}  // namespace zibber
