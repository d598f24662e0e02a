// SPDX-License-Identifier: MIT
// DOS services that hand every call to the real drives; tests override the one they change.
#pragma once

#include "platform/dos.h"

namespace quorel::test {

// Wraps another Dos and passes calls on with their arguments and results unchanged, so a subclass
// replaces just the calls its test is about. Results returned through reference parameters are
// written by the wrapped object straight into the caller's variables. The forwarding goes one way:
// when the wrapped object calls one of its own methods, it does not come back through an override
// made in a subclass. A virtual method that Dos implements itself runs that version unless it has
// a forwarder here.
class ForwardingDos : public Dos {
public:
    explicit ForwardingDos(Dos& real) : real_(real) {}
    int find_first(std::string_view p, std::uint8_t m, FindRecord& r) override { return real_.find_first(p, m, r); }
    int find_next(FindRecord& r) override { return real_.find_next(r); }
    int current_drive() override { return real_.current_drive(); }
    void select_drive(int d) override { real_.select_drive(d); }
    bool drive_exists(int d) override { return real_.drive_exists(d); }
    std::string current_directory(int d) override { return real_.current_directory(d); }
    std::string getcwd() override { return real_.getcwd(); }
    int change_directory(std::string_view p) override { return real_.change_directory(p); }
    int get_attributes(std::string_view p, std::uint8_t& a) override { return real_.get_attributes(p, a); }
    int set_attributes(std::string_view p, std::uint8_t a) override { return real_.set_attributes(p, a); }
    int disk_free(int d, DiskFree& f) override { return real_.disk_free(d, f); }
    int open(std::string_view p, OpenMode m, int& h) override { return real_.open(p, m, h); }
    int create(std::string_view p, int& h) override { return real_.create(p, h); }
    int create_new(std::string_view p, int& h) override { return real_.create_new(p, h); }
    int read(int h, void* b, std::size_t n, std::size_t& d) override { return real_.read(h, b, n, d); }
    int write(int h, const void* b, std::size_t n, std::size_t& d) override { return real_.write(h, b, n, d); }
    int seek(int h, std::int64_t o, SeekFrom f, std::int64_t& p) override { return real_.seek(h, o, f, p); }
    int close(int h) override { return real_.close(h); }
    int remove(std::string_view p) override { return real_.remove(p); }
    int rename(std::string_view a, std::string_view b) override { return real_.rename(a, b); }
    // The default for `f` is repeated because C++ takes default arguments from the static type of
    // the call, not from the method overridden.
    ExecResult exec(std::string_view n, const std::vector<std::string>& a, std::optional<std::size_t> f = std::nullopt) override {
        return real_.exec(n, a, f);
    }
    ExecResult run_shell(std::string_view p, std::string_view a) override { return real_.run_shell(p, a); }
    void run_command(std::string_view c) override { real_.run_command(c); }
    std::optional<std::string> getenv(std::string_view n) override { return real_.getenv(n); }

private:
    // Not owned: the wrapped services must outlive this object.
    Dos& real_;
};

} // namespace quorel::test
