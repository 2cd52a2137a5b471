// The one state the toy keeps, and only while icons are away from home: a
// record of every icon's home and of the two list-view styles as the user had
// them, in a volatile key of the current user's registry (held in memory by
// the system, gone at log-off, never a file). A copy that ended without
// putting the icons back (killed, or the shell did not answer in time)
// leaves it for the next copy to finish the work.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace zibber {

struct recoveryRecord {
    bool autoArrange = false;  // the list view's auto-arrange before the toy came
    bool snapToGrid = false;   // and its snap-to-grid
    point viewOrigin{0, 0};    // the view's origin that the homes are relative to
    struct home {
        std::u16string label;  // empty when unknown
        std::int64_t idx = 0;  // the item it was at the last look
        std::int32_t x = 0, y = 0;
    };
    std::vector<home> homes;
};

// The record as bytes, and back: anything that is not a whole record as
// written here (the key is open to every program of the user) reads as none.
std::vector<std::uint8_t> encodeRecovery(const recoveryRecord& record);
std::optional<recoveryRecord> decodeRecovery(std::span<const std::uint8_t> bytes);

// The registry's copy. Writing replaces it; a failure leaves what was there.
void writeRecovery(const recoveryRecord& record);
std::optional<recoveryRecord> readRecovery();
void deleteRecovery();

}  // namespace zibber
