// SPDX-License-Identifier: MIT
#include "host/drives/dos_attributes.h"

#include "platform/dos.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace quorel {

// Translates between what Linux keeps about a file and what DOS shows: an attribute byte and a
// packed time and date. The bits that have no Linux counterpart travel as short hex text in one
// extended attribute, read by path, by descriptor or relative to an open directory, with one
// parser behind all three reads. dos_attribute then joins those stored bits with the file's mode
// and name. Reading never reports a failure as such: a missing, unreadable or malformed value
// simply counts as no bits.
static constexpr const char* attribute_name = "user.DOSATTRIB";

// n is the result of the read call, so -1 for a failure falls under the first test together with a
// bare "0x". The buffer must have room for one byte beyond n, because the terminator strtoul needs
// is written there; the readers ask for sizeof value - 1 for that reason.
static std::uint8_t stored_bits_in(char* value, long n) {
    if (n <= 2 || value[0] != '0' || (value[1] != 'x' && value[1] != 'X'))
        return 0;
    value[n] = '\0';
    char* end = nullptr;
    unsigned long bits = std::strtoul(value + 2, &end, 16);
    if (end == value + 2)
        return 0;
    // Bits outside the stored set are dropped, so a value written by another program cannot turn
    // on read-only or directory: "0x27" yields 0x26.
    return static_cast<std::uint8_t>(bits & stored_attribute_bits);
}

std::uint8_t read_stored_bits(const std::string& host_path, bool follow) {
    char value[32];
    ssize_t n = follow ? ::getxattr(host_path.c_str(), attribute_name, value, sizeof value - 1)
                       : ::lgetxattr(host_path.c_str(), attribute_name, value, sizeof value - 1);
    return stored_bits_in(value, n);
}

std::uint8_t read_stored_bits_of(int fd) {
    char value[32];
    return stored_bits_in(value, ::fgetxattr(fd, attribute_name, value, sizeof value - 1));
}

// getxattrat(2): its number is shared by every architecture's table; older C libraries name
// neither the call nor its argument record.
#ifndef SYS_getxattrat
#define SYS_getxattrat 464
#endif

namespace {
struct XattrArguments {
    std::uint64_t value;
    std::uint32_t size;
    std::uint32_t flags;
};
} // namespace

std::optional<std::uint8_t> read_stored_bits_at(int dir_fd, const char* name, bool follow) {
    static std::atomic<bool> kernel_lacks_it{false}; // asked from several threads at once
    if (kernel_lacks_it)
        return std::nullopt;
    char value[32];
    XattrArguments arguments{reinterpret_cast<std::uintptr_t>(value), sizeof value - 1, 0};
    const long n = ::syscall(SYS_getxattrat, dir_fd, name, follow ? 0 : AT_SYMLINK_NOFOLLOW, attribute_name,
                             &arguments, sizeof arguments);
    // ENOSYS from an older kernel; EPERM from a sandbox's filter that knows no newer calls
    // (no attribute read answers EPERM for a name that exists).
    if (n < 0 && (errno == ENOSYS || errno == EPERM)) {
        // Remembered for the rest of the process, so later calls return at once and each caller
        // goes straight to reading by path.
        kernel_lacks_it = true;
        return std::nullopt;
    }
    return stored_bits_in(value, n);
}

int write_stored_bits(const std::string& host_path, std::uint8_t bits) {
    char value[8];
    int n = std::snprintf(value, sizeof value, "0x%02x", bits & stored_attribute_bits);
    if (::setxattr(host_path.c_str(), attribute_name, value, static_cast<std::size_t>(n), 0) == 0)
        return 0;
    return errno == EOPNOTSUPP ? ENOTSUP : errno;
}

// Probes by reading: a missing attribute is an error too, but a different one, so only the two
// "not supported" codes count as no. A value too long for the small buffer also proves support.
bool keeps_extended_attributes(const std::string& host_path) {
    char value[8];
    if (::getxattr(host_path.c_str(), attribute_name, value, sizeof value) >= 0)
        return true;
    return errno != ENOTSUP && errno != EOPNOTSUPP;
}

std::uint8_t dos_attribute(const struct stat& info, std::string_view host_name, std::uint8_t stored) {
    std::uint8_t attribute = stored & stored_attribute_bits;
    if (!(info.st_mode & S_IWUSR))
        attribute |= dos_attr::read_only;
    if (!host_name.empty() && host_name.front() == '.')
        attribute |= dos_attr::hidden;
    if (S_ISDIR(info.st_mode))
        attribute |= dos_attr::directory;
    return attribute;
}

void pack_dos_time(std::time_t when, std::uint16_t& time, std::uint16_t& date) {
    std::tm local{};
    // The packed year has seven bits counted from 1980, while tm_year counts from 1900, hence 80
    // and 207 as the limits (1980 and 2107).
    if (!::localtime_r(&when, &local) || local.tm_year < 80) {
        time = 0;
        date = (1 << 5) | 1;
        return;
    }
    if (local.tm_year > 207) {
        time = static_cast<std::uint16_t>((23 << 11) | (59 << 5) | 29);
        date = static_cast<std::uint16_t>((127 << 9) | (12 << 5) | 31);
        return;
    }
    // Seconds are halved to fit five bits, so odd ones are lost. 2024-03-15 13:45:30 packs to time
    // 13<<11 | 45<<5 | 15 = 0x6DAF and date 44<<9 | 3<<5 | 15 = 0x586F.
    time = static_cast<std::uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    date = static_cast<std::uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
}

} // namespace quorel
