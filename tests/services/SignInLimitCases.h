#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "services/Exceptions.h"
#include "services/backend/ServicesBackend.h"
#include "services/embedded/AccountStore.h"

namespace servicestest {

// The sign-in limit of a back end's accounts: ten failed sign-ins of a username within fifteen
// minutes refuse further ones, the right password included, until the window has passed; a
// success before the limit takes the count back. Shared by the embedded and the server back ends.
inline void ExpectSignInLimit(services::backend::AccountOperations& accounts) {
    using services::AuthenticationErrorCode;
    using services::embedded::AccountStore;
    const std::string right = "correct horse";
    const double t0 = 1000;
    for (const char* user : {"alice", "bob", "carol"}) accounts.SignUp(user, right, t0);

    struct Attempt {
        std::string username;
        bool rightPassword;
        double at;
        std::optional<AuthenticationErrorCode> refusal;  // none: signed in
    };
    const auto wrong = AuthenticationErrorCode::InvalidCredentials;
    const auto limited = AuthenticationErrorCode::TooManyAttempts;
    const double window = AccountStore::SignInFailureWindow;
    std::vector<Attempt> attempts;
    auto failures = [&](const std::string& user, int count, double at) {
        for (int i = 0; i < count; ++i) attempts.push_back({user, false, at, wrong});
    };
    // Ten failures lock the username (written in any case), not the others; unknown names alike.
    failures("alice", AccountStore::MaxSignInFailures, t0);
    attempts.push_back({"alice", true, t0 + 1, limited});
    attempts.push_back({"ALICE", false, t0 + 1, limited});
    attempts.push_back({"bob", true, t0 + 1, std::nullopt});
    failures("nobody", AccountStore::MaxSignInFailures, t0);
    attempts.push_back({"nobody", false, t0 + 1, limited});
    // Once the failures are older than the window, the right password works again.
    attempts.push_back({"alice", true, t0 + window + 1, std::nullopt});
    // A success one failure short of the limit starts the count afresh.
    failures("carol", AccountStore::MaxSignInFailures - 1, t0);
    attempts.push_back({"carol", true, t0, std::nullopt});
    failures("carol", AccountStore::MaxSignInFailures, t0);
    attempts.push_back({"carol", true, t0, limited});

    for (size_t i = 0; i < attempts.size(); ++i) {
        const Attempt& a = attempts[i];
        SCOPED_TRACE("attempt " + std::to_string(i) + " of " + a.username);
        try {
            accounts.SignIn(a.username, a.rightPassword ? right : "wrong password", a.at);
            EXPECT_FALSE(a.refusal) << "signed in";
        } catch (const services::AuthenticationException& e) {
            ASSERT_TRUE(a.refusal) << e.what();
            EXPECT_EQ(e.errorCode(), int(*a.refusal)) << e.what();
            if (*a.refusal == limited) EXPECT_STREQ(e.what(), "Too many sign-in attempts. Try again later.");
        }
    }
}

}  // namespace servicestest
