// SPDX-License-Identifier: MIT
// The two drivers, each given its arguments from element 1 on, each answering the exit status.
//
//   DSZ port P speed S sz FILE         send FILE with ZModem (FILE may be @LIST: the files
//   DSZ port P speed S sb [-y] FILE    listed, one DOS path a line); sb sends with YModem
//   DSZ port P speed S rz DIR          receive with ZModem into DIR
//   DSZ port P speed S rb [-y] DIR     receive with YModem into DIR (-y: replace a file)
//
//   PCKERMIT -s FILE    -l COMP -c -b S -p n -m 31    send FILE (or @LIST)
//   PCKERMIT -r -a FILE -l COMP -c -b S -p n -m 31    receive one file as FILE (a FILE
//                                                     ending in a backslash: the sender's name)
#pragma once

#include <string>
#include <vector>

namespace quorel {

int run_dsz(const std::vector<std::string>& args);
int run_pckermit(const std::vector<std::string>& args);

} // namespace quorel
