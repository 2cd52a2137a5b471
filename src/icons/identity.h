// Which item of the desktop each recorded icon is, once items came or went:
// an icon is known by its label, and icons that share a label by their order
// and by where they stand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/win32_api.h"

namespace zibber {

struct recordedIcon {
    std::u16string label;  // empty when it could not be read
    std::int64_t idx = 0;  // the item it was at the last look
    point at{0, 0};        // where the toy last put it
    // The shell's own value of the item (it tells apart items of one
    // label while the shell runs), 0 when not read.
    std::intptr_t param = 0;
    // Whether `at` is where the item should stand now (the toy put it
    // there): a record of unknown label then keeps its index only for an
    // item standing there, not for one that moved up from behind.
    bool placeKnown = false;
};

// The current index of each record (in the records' order), or -1 for a
// record whose item is gone. Records of one label take that label's items in
// their order of occurrence; when the two counts differ, the pairing that
// keeps the order and puts each record nearest its item (`positionNow`, read
// only for such labels) wins, after records and items of the same shell value
// (`paramNow`, likewise read only then) are paired. A record whose label is unknown keeps its index
// when no other record claimed that item. An item no record names is never
// claimed. `labelsNow` holds the first items' labels, empty where unknown.
std::vector<std::int64_t> matchIcons(std::span<const recordedIcon> records,
                                     std::span<const std::u16string> labelsNow,
                                     const std::function<std::optional<point>(std::int64_t)>& positionNow,
                                     const std::function<std::intptr_t(std::int64_t)>& paramNow);

}  // namespace zibber
