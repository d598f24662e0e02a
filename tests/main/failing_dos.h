// SPDX-License-Identifier: MIT
// DOS services over real drives that fail one chosen file operation, as a full or
// write-protected disk would (the tests run as root, so permissions alone cannot make a
// write fail).
#pragma once

#include "support/forwarding_dos.h"

namespace quorel::test {

class FailingDos : public ForwardingDos {
public:
    enum class Fault { none, create, write_error, short_write, close, rename };
    FailingDos(Dos& real, Fault fault) : ForwardingDos(real), real_(real), fault_(fault) {}

    int create(std::string_view p, int& h) override {
        return fault_ == Fault::create ? dos_error::access_denied : real_.create(p, h);
    }
    int create_new(std::string_view p, int& h) override {
        return fault_ == Fault::create ? dos_error::access_denied : real_.create_new(p, h);
    }
    int write(int h, const void* b, std::size_t n, std::size_t& done) override {
        if (fault_ == Fault::write_error) {
            done = 0;
            return dos_error::write_fault;
        }
        if (fault_ == Fault::short_write && n > 10) return real_.write(h, b, 10, done);
        return real_.write(h, b, n, done);
    }
    int close(int h) override {
        const int e = real_.close(h);
        return fault_ == Fault::close ? dos_error::write_fault : e;
    }
    int rename(std::string_view f, std::string_view t) override {
        return fault_ == Fault::rename ? dos_error::access_denied : real_.rename(f, t);
    }

private:
    Dos& real_;
    Fault fault_;
};

} // namespace quorel::test
