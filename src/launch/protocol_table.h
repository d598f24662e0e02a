// SPDX-License-Identifier: MIT
// The ten protocols: name, driver program, first row of the launch screen and the elements
// of the send and receive command lines.
//
// An element is a template: literal text in which these markers stand for values of the run
//   {P}   the port text ("1" or "2")
//   {S}   the speed text ("2400", "38400", ...)
//   {UF}  the upload path, one backslash, the file name
//   {DF}  the download path, one backslash, the file name
//   {DB}  the download path followed by one backslash
//   {DD}  the download path as it stands
// so "p{P}" is the letter p joined to the port text without a blank.
#pragma once

#include <array>
#include <string_view>

namespace quorel {

inline constexpr std::size_t max_protocol_elements = 12;

// Elements 1 onward; the list ends at the first empty entry.
using ElementTemplates = std::array<std::string_view, max_protocol_elements>;

struct ProtocolEntry {
    char letter;
    std::string_view name;   // shown after "Protocol:"
    std::string_view driver; // element 0: the program run, under this very name
    int first_row;           // launch screen's first row
    ElementTemplates send;    // Upload
    ElementTemplates receive; // Download
    // The driver sends a batch: with files picked together {UF} becomes "@" and the DOS path
    // of their list (contract/picked_files.h).
    bool sends_batch = false;
};

inline constexpr std::array<ProtocolEntry, 10> protocol_table{{
    {'a', "CModem", "CMODEM.EXE", 1,
     {"/port={P}/tx/baud={S}", "{UF}"},
     {"/port={P}/rx/baud={S}", "{DB}"}},
    {'b', "JModem", "SUPERK", 7,
     {"p{P}", "s{S}", "sj", "f", "{UF}"},
     {"p{P}", "s{S}", "rj", "f", "{DF}"}},
    {'c', "Kermit", "PCKERMIT", 17,
     {"-s", "{UF}", "-l", "COM{P}", "-c", "-b", "{S}", "-p", "n", "-m", "31"},
     {"-r", "-a", "{DF}", "-l", "COM{P}", "-c", "-b", "{S}", "-p", "n", "-m", "31"},
     true},
    {'d', "K9XModem", "SUPERK", 7,
     {"p{P}", "s{S}", "sk", "f", "{UF}"},
     {"p{P}", "s{S}", "rk", "f", "{DF}"}},
    {'e', "Lynx", "LYNX", 0,
     {"s", "/{P}", "/S", "/H", "{UF}"},
     {"r", "/{P}", "/S", "/H", "/R", "{DB}"}},
    {'f', "MegaLink", "MLINK16", 0,
     {"PORT", "{P}", "SPEED", "{S}", "SM", "{UF}"},
     {"PORT", "{P}", "SPEED", "{S}", "RM", "{DB}"}},
    {'g', "Super8k", "SUPERK", 7,
     {"p{P}", "s{S}", "ss", "f", "{UF}"},
     {"p{P}", "s{S}", "rs", "f", "{DF}"}},
    {'h', "YModem", "DSZ", 0,
     {"port", "{P}", "speed", "{S}", "sb", "-y", "{UF}"},
     {"port", "{P}", "speed", "{S}", "rb", "-y", "{DD}"},
     true},
    {'i', "ZModem", "DSZ", 0,
     {"port", "{P}", "speed", "{S}", "sz", "{UF}"},
     {"port", "{P}", "speed", "{S}", "rz", "{DD}"},
     true},
    {'j', "MPt", "MPT", 0,
     {"E{S}", "HF", "N+", "P{P}", "S{S}", "X+", "s", "{UF}"},
     {"E{S}", "HF", "N+", "P{P}", "S{S}", "X+", "R+", "r", "{DB}"}},
}};

// The protocol of `letter` ("a" to "j"), or nullptr for any other character.
inline constexpr const ProtocolEntry* find_protocol(char letter) {
    for (const ProtocolEntry& entry : protocol_table)
        if (entry.letter == letter) return &entry;
    return nullptr;
}

} // namespace quorel
