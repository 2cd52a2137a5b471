// The seam spells the platform's numbers itself, so that portable code never
// sees <windows.h>. Here they are held against the SDK's own headers: a wrong
// list-view number would only show as a desktop that silently ignores the toy.
// The seam's values are taken before <windows.h> turns these names into macros.
#include "platform/win32_api.h"

namespace {

struct seamNumbers {
    std::uint32_t getItemCount, setItemPosition, getItemPosition, getItemSpacing, setExStyle, getExStyle,
        getItemText, autoArrange, snapToGrid, abortIfHung, vmOperation, vmRead, vmWrite, queryInformation, commit,
        reserve, release, readWrite;
    std::int32_t style;
};

constexpr seamNumbers seam{
    zibber::LVM_GETITEMCOUNT, zibber::LVM_SETITEMPOSITION, zibber::LVM_GETITEMPOSITION,
    zibber::LVM_GETITEMSPACING, zibber::LVM_SETEXTENDEDLISTVIEWSTYLE, zibber::LVM_GETEXTENDEDLISTVIEWSTYLE,
    zibber::LVM_GETITEMTEXTW, zibber::LVS_AUTOARRANGE, zibber::LVS_EX_SNAPTOGRID, zibber::SMTO_ABORTIFHUNG,
    zibber::PROCESS_VM_OPERATION, zibber::PROCESS_VM_READ, zibber::PROCESS_VM_WRITE,
    zibber::PROCESS_QUERY_INFORMATION, zibber::MEM_COMMIT, zibber::MEM_RESERVE, zibber::MEM_RELEASE,
    zibber::PAGE_READWRITE, zibber::GWL_STYLE};

struct recoveryNumbers {
    std::uint32_t getOrigin, volatileKey, binary, queryValue, setValue;
    std::intptr_t closeApp;
    std::int32_t executeHandler, success, timerFaults;
    std::uint32_t getItem, paramBit;
};

constexpr recoveryNumbers recovery{
    zibber::LVM_GETORIGIN, zibber::REG_OPTION_VOLATILE,       zibber::REG_BINARY,   zibber::KEY_QUERY_VALUE,
    zibber::KEY_SET_VALUE, zibber::ENDSESSION_CLOSEAPP, zibber::EXCEPTION_EXECUTE_HANDLER, zibber::ERROR_SUCCESS,
    zibber::UOI_TIMERPROC_EXCEPTION_SUPPRESSION, zibber::LVM_GETITEMW, zibber::LVIF_PARAM};

}  // namespace

#include "platform/windows/windows_headers.h"
#include <commctrl.h>

static_assert(seam.getItemCount == LVM_GETITEMCOUNT && seam.getItemCount == 0x1004);
static_assert(seam.setItemPosition == LVM_SETITEMPOSITION && seam.setItemPosition == 0x100F);
static_assert(seam.getItemPosition == LVM_GETITEMPOSITION && seam.getItemPosition == 0x1010);
static_assert(seam.getItemSpacing == LVM_GETITEMSPACING && seam.getItemSpacing == 0x1033);
static_assert(seam.setExStyle == LVM_SETEXTENDEDLISTVIEWSTYLE && seam.setExStyle == 0x1036);
static_assert(seam.getExStyle == LVM_GETEXTENDEDLISTVIEWSTYLE && seam.getExStyle == 0x1037);
static_assert(seam.getItemText == LVM_GETITEMTEXTW);
static_assert(seam.autoArrange == LVS_AUTOARRANGE && seam.autoArrange == 0x0100);
static_assert(seam.snapToGrid == LVS_EX_SNAPTOGRID && seam.snapToGrid == 0x00080000);
static_assert(seam.abortIfHung == SMTO_ABORTIFHUNG);
static_assert(seam.vmOperation == PROCESS_VM_OPERATION && seam.vmRead == PROCESS_VM_READ &&
              seam.vmWrite == PROCESS_VM_WRITE && seam.queryInformation == PROCESS_QUERY_INFORMATION);
static_assert((seam.vmOperation | seam.vmRead | seam.vmWrite | seam.queryInformation) == 0x438);
static_assert(seam.commit == MEM_COMMIT && seam.reserve == MEM_RESERVE && seam.release == MEM_RELEASE);
static_assert(seam.readWrite == PAGE_READWRITE);
static_assert(seam.style == GWL_STYLE && seam.style == -16);
static_assert(recovery.getOrigin == LVM_GETORIGIN && recovery.getOrigin == 0x1029);
static_assert(recovery.volatileKey == REG_OPTION_VOLATILE && recovery.binary == REG_BINARY);
static_assert(recovery.queryValue == KEY_QUERY_VALUE && recovery.setValue == KEY_SET_VALUE);
static_assert(recovery.closeApp == ENDSESSION_CLOSEAPP);
static_assert(recovery.timerFaults == UOI_TIMERPROC_EXCEPTION_SUPPRESSION);
static_assert(recovery.executeHandler == EXCEPTION_EXECUTE_HANDLER && recovery.success == ERROR_SUCCESS);
static_assert(recovery.getItem == LVM_GETITEMW && recovery.paramBit == LVIF_PARAM);
