// DOS services over real drives that fail one chosen file operation, as a full or
// write-protected disk would (the tests run as root, so permissions alone cannot make a
// write fail).
#pragma once

#include "platform/dos.h"

namespace quorel::test {

class FailingDos : public Dos {
public:
    enum class Fault { none, create, write_error, short_write, close, rename };
    FailingDos(Dos& real, Fault fault) : real_(real), fault_(fault) {}

    int current_drive() override { return real_.current_drive(); }
    void select_drive(int d) override { real_.select_drive(d); }
    bool drive_exists(int d) override { return real_.drive_exists(d); }
    std::string current_directory(int d) override { return real_.current_directory(d); }
    std::string getcwd() override { return real_.getcwd(); }
    int change_directory(std::string_view p) override { return real_.change_directory(p); }
    int find_first(std::string_view p, std::uint8_t m, FindRecord& r) override { return real_.find_first(p, m, r); }
    int find_next(FindRecord& r) override { return real_.find_next(r); }
    int get_attributes(std::string_view p, std::uint8_t& a) override { return real_.get_attributes(p, a); }
    int set_attributes(std::string_view p, std::uint8_t a) override { return real_.set_attributes(p, a); }
    int disk_free(int d, DiskFree& f) override { return real_.disk_free(d, f); }
    int open(std::string_view p, OpenMode m, int& h) override { return real_.open(p, m, h); }
    int create(std::string_view p, int& h) override {
        return fault_ == Fault::create ? dos_error::access_denied : real_.create(p, h);
    }
    int read(int h, void* b, std::size_t n, std::size_t& done) override { return real_.read(h, b, n, done); }
    int write(int h, const void* b, std::size_t n, std::size_t& done) override {
        if (fault_ == Fault::write_error) {
            done = 0;
            return dos_error::write_fault;
        }
        if (fault_ == Fault::short_write && n > 10) return real_.write(h, b, 10, done);
        return real_.write(h, b, n, done);
    }
    int seek(int h, std::int64_t o, SeekFrom f, std::int64_t& p) override { return real_.seek(h, o, f, p); }
    int close(int h) override {
        const int e = real_.close(h);
        return fault_ == Fault::close ? dos_error::write_fault : e;
    }
    int remove(std::string_view p) override { return real_.remove(p); }
    int rename(std::string_view f, std::string_view t) override {
        return fault_ == Fault::rename ? dos_error::access_denied : real_.rename(f, t);
    }
    ExecResult exec(std::string_view n, const std::vector<std::string>& a) override { return real_.exec(n, a); }
    ExecResult run_shell(std::string_view p, std::string_view a) override { return real_.run_shell(p, a); }
    void run_command(std::string_view c) override { real_.run_command(c); }
    std::optional<std::string> getenv(std::string_view n) override { return real_.getenv(n); }

private:
    Dos& real_;
    Fault fault_;
};

} // namespace quorel::test
