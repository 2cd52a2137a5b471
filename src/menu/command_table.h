// The menu's commands, one record each: the caption the layout gives its
// cell, the hint the status bar shows, what the painter draws and whether the
// menu stays open after it. Pure data: nothing here reads the world or the
// platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace zibber {

// The commands by the ids their cells carry; none (0) is a decorative cell.
enum class command : std::int64_t {
    none,
    newBall,
    addFive,
    smaller,
    bigger,
    style,
    recolor,
    gravityDown,
    gravityUp,
    gravityLeft,
    gravityRight,
    zeroGravity,
    magnet,
    collide,
    shakeAll,
    popBall,
    popOthers,
    clone,
    addTwenty,
    bouncy,
    slowMo,
    freeze,
    wind,
    desktopIcons,
    quit,
    dither,
};
inline constexpr std::int64_t commandCount = 26;  // ids 0 to 25

constexpr std::int64_t idOf(command c) { return static_cast<std::int64_t>(c); }

// The settings a switch can show, in the order of menuState::on.
enum class setting : int { none = -1, magnet, collide, bouncy, slowMo, frozen, wind, icons, dither };
inline constexpr std::size_t settingCount = 8;

struct commandInfo {
    command id = command::none;
    std::string_view label = {};    // the cell's caption; none for the gravity buttons
    std::string_view hint = {};     // the status bar's text while the cell is hovered
    bool staysOpen = false;         // the menu stays open, repainted, after the command
    setting shows = setting::none;  // for a switch: the setting it shows
    std::size_t glyph = 0;          // for a button: its glyph's colour, by index into ballPalette
    double gravX = 0, gravY = 0;    // for a gravity button: the gravity it sets
};

// By id.
inline constexpr commandInfo commandTable[] = {
    {.hint = "Welcome to Zibber!"},
    {.id = command::newBall, .label = "New ball", .hint = "Drop a brand new ball!"},
    {.id = command::addFive, .label = "Add 5", .hint = "Five balls at once!", .glyph = 1},
    {.id = command::smaller, .label = "Smaller", .hint = "Squish this ball!", .staysOpen = true, .glyph = 2},
    {.id = command::bigger, .label = "Bigger", .hint = "Blow this ball up!", .staysOpen = true, .glyph = 3},
    {.id = command::style, .label = "Style", .hint = "Switch up the pattern", .staysOpen = true, .glyph = 4},
    {.id = command::recolor, .label = "Recolor", .hint = "Roll some new colours", .staysOpen = true, .glyph = 5},
    {.id = command::gravityDown, .hint = "Gravity pulls down", .staysOpen = true, .glyph = 4, .gravY = 1},
    {.id = command::gravityUp, .hint = "Gravity pulls up", .staysOpen = true, .glyph = 3, .gravY = -1},
    {.id = command::gravityLeft, .hint = "Gravity pulls left", .staysOpen = true, .glyph = 1, .gravX = -1},
    {.id = command::gravityRight, .hint = "Gravity pulls right", .staysOpen = true, .glyph = 5, .gravX = 1},
    {.id = command::zeroGravity, .hint = "Zero gravity: float!", .staysOpen = true, .glyph = 7},
    {.id = command::magnet,
     .label = "Magnet",
     .hint = "Balls chase cursor",
     .staysOpen = true,
     .shows = setting::magnet},
    {.id = command::collide,
     .label = "Collide",
     .hint = "Balls bonk each other",
     .staysOpen = true,
     .shows = setting::collide},
    {.id = command::shakeAll, .label = "Shake all", .hint = "Shake the whole pit!", .glyph = 7},
    {.id = command::popBall, .label = "Pop ball", .hint = "Pop this ball", .glyph = 6},
    {.id = command::popOthers, .label = "Pop others", .hint = "Pop all other balls"},
    {.id = command::clone, .label = "Clone", .hint = "Copy this ball", .glyph = 3},
    {.id = command::addTwenty, .label = "Add 20", .hint = "Make it rain balls!", .glyph = 1},
    {.id = command::bouncy,
     .label = "Bouncy",
     .hint = "Super bouncy balls",
     .staysOpen = true,
     .shows = setting::bouncy},
    {.id = command::slowMo,
     .label = "Slow-mo",
     .hint = "Slow motion for all",
     .staysOpen = true,
     .shows = setting::slowMo},
    {.id = command::freeze,
     .label = "Freeze",
     .hint = "Freeze all the balls",
     .staysOpen = true,
     .shows = setting::frozen},
    {.id = command::wind, .label = "Wind", .hint = "Gusts blow the balls", .staysOpen = true, .shows = setting::wind},
    {.id = command::desktopIcons,
     .label = "Desktop icons",
     .hint = "Balls knock your icons",
     .staysOpen = true,
     .shows = setting::icons},
    {.id = command::quit, .label = "Quit", .hint = "Put the balls away"},
    {.id = command::dither,
     .label = "Dither balls",
     .hint = "Retro dithered balls (Ctrl+Shift+D)",
     .staysOpen = true,
     .shows = setting::dither},
};

namespace detail {
constexpr bool commandTableInIdOrder() {
    for (std::size_t i = 0; i < std::size(commandTable); ++i) {
        if (idOf(commandTable[i].id) != static_cast<std::int64_t>(i)) return false;
    }
    return true;
}
}  // namespace detail
static_assert(std::size(commandTable) == commandCount, "one record for each command id");
static_assert(detail::commandTableInIdOrder(), "each record at its command's id");

// The record of a command id; that of none for any number that is no command.
constexpr const commandInfo& commandInfoOf(std::int64_t id) {
    return commandTable[id >= 1 && id < commandCount ? static_cast<std::size_t>(id) : 0];
}

}  // namespace zibber
