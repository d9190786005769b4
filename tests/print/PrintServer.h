#pragma once

#include "TestCups.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The print server that a suite of print tests shares, started once for the suite with these
// queues, all printing to the test backend:
//   Testni      three paper bins, Upper, Lower and Manual; the default printer
//   Brez        a PPD without paper bins
//   Surovi      no PPD at all
//   Dolgi       bin names longer than a bin name may be, and one exactly as long
//   Nedosledni  two bins with one keyword
//   Pokvarjeni  a PPD changed behind the server's back into one with a line longer than PPD
//               lines may be (lpadmin itself refuses such a file)
// A server that does not start fails every test of the suite with the reason.
class PrintServerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        try {
            auto server = std::make_unique<TestCups>();
            server->addQueue(QStringLiteral("Testni"),
                             TestCups::ppd({{"Upper", QStringLiteral("Zgornji pladenj")},
                                            {"Lower", QStringLiteral("Spodnji pladenj")},
                                            {"Manual", QStringLiteral("Ročni podajalnik")}}));
            server->addQueue(QStringLiteral("Brez"), TestCups::ppd({}));
            server->addQueue(QStringLiteral("Surovi"), QByteArray());
            server->addQueue(QStringLiteral("Dolgi"),
                             TestCups::ppd({{"Rear", QStringLiteral("Ročni podajalnik na zadnji strani")},
                                            {"Tray2", QStringLiteral("Spodnji pladenj za UPN 2")}}));
            server->addQueue(QStringLiteral("Nedosledni"),
                             TestCups::ppd({{"Upper", QStringLiteral("Zgornji")},
                                            {"Lower", QStringLiteral("Spodnji")},
                                            {"Lower", QStringLiteral("Spodnji drugi")}}));
            server->addQueue(QStringLiteral("Pokvarjeni"), TestCups::ppd({}));
            server->replacePpd(QStringLiteral("Pokvarjeni"),
                               TestCups::ppd({}) + "*Opomba: \"" + QByteArray(300, 'x') + "\"\n");
            server->setDefault(QStringLiteral("Testni"));
            s_server = std::move(server);
        } catch (const std::exception& e) {
            s_startError = e.what();
        }
    }
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        if (!s_server)
            GTEST_FAIL() << "the test print server did not start: " << s_startError;
    }

    static TestCups& server() { return *s_server; }

private:
    static inline std::unique_ptr<TestCups> s_server;
    static inline std::string s_startError;
};
