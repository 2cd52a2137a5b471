// The connection to the desktop's icon list view in the shell's process.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/win32_api.h"

namespace zibber {

struct deskIcon;

struct desktop {
    bool ok = false;
    handle lv = 0;
    handle proc = 0;
    std::uintptr_t remote = 0;
    double originX = 0, originY = 0;
    double spacingX = 0, spacingY = 0;
    double radius = 0;
    std::vector<std::shared_ptr<deskIcon>> icons;
    std::intptr_t savedStyle = 0;
    std::intptr_t savedExStyle = 0;

    void init();
    void restore();
    void release();
};

}  // namespace zibber
