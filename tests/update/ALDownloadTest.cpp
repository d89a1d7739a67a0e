/*
 * Runs the downloader frame by frame against a dev server whose faults each test selects, and
 * checks the reports, the files on disk and the number of requests. Download only queues a unit;
 * later frames start it, move its data and call its callbacks, while Cleanup calls them directly.
 * The callbacks write into locals of the test, so a test runs frames until its reports are in
 * before those locals go away. Data for a file gathers in a side file ending in .dlpart, and the
 * target itself changes only when the download succeeds.
 */
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "DownloadFixture.h"

namespace {

namespace fs = std::filesystem;
using namespace downloadtest;

// The three single forms run side by side: into memory, into a file, and into a file with the
// parameter passed to the progress callback too. Each uses a file of its own, so mixed-up data
// would show.
TEST_F(ALDownloadTest, SingleUnitReadsIntoMemoryAndWritesFiles) {
    SingleReport memory, file, fileEx;
    float lastProgress = -1.0f, lastProgressEx = -1.0f;
    std::any paramSeen;
    m_download.Download(
        Url(Name(0)), [&](float f) { lastProgress = f; },
        [&](const std::string& url, std::optional<DownloadBytes> bytes, const std::optional<std::string>& error,
            const std::any& param) {
            EXPECT_EQ(url, Url(Name(0)));
            EXPECT_EQ(std::any_cast<int>(param), 7);
            ++memory.calls;
            // The bytes arrive by value, so the callback can take them over without a copy.
            memory.bytes = std::move(bytes);
            memory.error = error;
        },
        7);
    // The test does not create out/deep; making the folders of the target is up to the unit.
    const std::string target = m_tmp / "out/deep/f1.bin";
    m_download.Download(Url(Name(1)), target, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++file.calls;
                            file.error = error;
                        });
    const std::string targetEx = m_tmp / "out/f2.bin";
    m_download.DownLoadEx(
        Url(Name(2)), targetEx,
        [&](float f, const std::any& param) {
            lastProgressEx = f;
            paramSeen = param;
        },
        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
            ++fileEx.calls;
            fileEx.error = error;
        },
        std::string("ex"));
    ASSERT_TRUE(RunUntil([&] { return memory.calls && file.calls && fileEx.calls; }));
    // These frames come after all three reports. A unit that stayed in the list would report again
    // here and break the counts of 1 below.
    for (int i = 0; i < 5; ++i) Frame(0.0);

    EXPECT_EQ(memory.calls, 1);
    EXPECT_FALSE(memory.error);
    ASSERT_TRUE(memory.bytes);
    EXPECT_EQ(*memory.bytes, Served(Name(0)));
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);
    EXPECT_EQ(file.calls, 1);
    EXPECT_FALSE(file.error);
    EXPECT_EQ(ReadBytes(target), Served(Name(1)));
    EXPECT_EQ(fileEx.calls, 1);
    EXPECT_FALSE(fileEx.error);
    EXPECT_EQ(ReadBytes(targetEx), Served(Name(2)));
    EXPECT_FLOAT_EQ(lastProgressEx, 1.0f);
    EXPECT_EQ(std::any_cast<std::string>(paramSeen), "ex");
    // The side file has to be gone once the target is in place.
    EXPECT_FALSE(fs::exists(target + ".dlpart"));
}

TEST_F(ALDownloadTest, SingleUnitRetriesAtMostFiveRequests) {
    struct Case {
        const char* fault;
        int requests;
        const char* error;  // part of the reported error; empty: success
    };
    // The limit of five includes the first request. With four failures the fifth request still
    // succeeds, while with five there is none left and the last status is reported.
    const Case cases[] = {
        {"status=404", 5, "404"},
        {"fail-first=2", 3, ""},
        {"fail-first=4", 5, ""},
        {"fail-first=5", 5, "500"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh name per case keeps the request count of one case out of the next.
        const std::string name = Name(index++);
        Serve({devserver::ParseFaultRule("/" + name + ":" + c.fault)});
        const std::string target = m_tmp / ("retry/" + name);
        // An older file lies at the target beforehand, to show that a failed download leaves it
        // alone and a successful one replaces it.
        WriteBytes(target, DownloadBytes{1, 2, 3});
        SingleReport report;
        m_download.Download(Url(name), target, nullptr,
                            [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                                ++report.calls;
                                report.error = error;
                            });
        ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
        // One more frame after the report, in which a second report would show.
        Frame(0.0);
        EXPECT_EQ(report.calls, 1);
        EXPECT_EQ(Requests(name), c.requests);
        if (*c.error) {
            ASSERT_TRUE(report.error);
            EXPECT_NE(report.error->find(c.error), std::string::npos) << *report.error;
            EXPECT_EQ(ReadBytes(target), (DownloadBytes{1, 2, 3}));  // the old file is kept
        } else {
            EXPECT_FALSE(report.error);
            EXPECT_EQ(ReadBytes(target), Served(name));
        }
    }
}

// Collects the report of a unit with several addresses. A failure sets failedUrl and error and
// leaves bytes empty; a success in memory sets bytes alone. The form that writes files has no
// bytes to report, so there an empty error marks success.
struct MultiReport {
    int calls = 0;
    std::optional<std::vector<DownloadBytes>> bytes;
    std::optional<std::string> failedUrl, error;
};

TEST_F(ALDownloadTest, MultiUnitCountsEveryRequestTowardsTheLimit) {
    struct Case {
        int count;
        int failing;
        int failingRequests;
    };
    // Addresses are fetched in order and share one limit of five requests. With address 1 failing,
    // address 0 has used one request and four remain. With address 5 failing, five requests are
    // already spent, so its first failure ends the unit.
    const Case cases[] = {{3, 1, 4}, {7, 5, 1}, {3, -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " addresses, failing " << c.failing);
        Serve(c.failing >= 0 ? std::vector{devserver::ParseFaultRule("/" + Name(c.failing) + ":status=503")}
                             : std::vector<FaultRule>{});
        // The count is taken as a difference, so requests made in earlier cases do not matter.
        const int before = c.failing >= 0 ? Requests(Name(c.failing)) : 0;
        std::vector<std::string> urls;
        for (int i = 0; i < c.count; ++i) urls.push_back(Url(Name(i)));
        MultiReport report;
        float lastProgress = 0.0f;
        EXPECT_TRUE(m_download.Download(
            urls, [&](float f) { lastProgress = f; },
            [&](const std::vector<std::string>& arr, std::optional<std::vector<DownloadBytes>> bytes,
                const std::optional<std::string>& failedUrl, const std::optional<std::string>& error, const std::any&) {
                EXPECT_EQ(arr, urls);
                ++report.calls;
                report.bytes = std::move(bytes);
                report.failedUrl = failedUrl;
                report.error = error;
            }));
        ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
        Frame(0.0);
        EXPECT_EQ(report.calls, 1);
        // With three addresses the progress therefore ends at about 0.33, not at 1. The small
        // margin allows for float rounding.
        EXPECT_LE(lastProgress, 1.0f / static_cast<float>(c.count) + 1e-6f);  // completed addresses are not added
        if (c.failing >= 0) {
            EXPECT_FALSE(report.bytes);
            // The address at fault is named, since the error text alone would not say which of the
            // list it was.
            EXPECT_EQ(report.failedUrl, urls[c.failing]);
            ASSERT_TRUE(report.error);
            EXPECT_NE(report.error->find("503"), std::string::npos);
            EXPECT_EQ(Requests(Name(c.failing)) - before, c.failingRequests);
        } else {
            ASSERT_TRUE(report.bytes);
            // The case without a fault is the one with three addresses, hence the fixed number.
            ASSERT_EQ(report.bytes->size(), 3u);
            for (int i = 0; i < 3; ++i) EXPECT_EQ((*report.bytes)[i], Served(Name(i)));
            EXPECT_FALSE(report.failedUrl);
            EXPECT_FALSE(report.error);
        }
    }
}

TEST_F(ALDownloadTest, MultiUnitWritesFilesAndRefusesUnmatchedLists) {
    const std::vector<std::string> urls{Url(Name(0)), Url(Name(1))};
    const std::vector<std::string> paths{m_tmp / "m/a.bin", m_tmp / "m/b.bin"};
    auto ignore = [](const std::vector<std::string>&, const std::optional<std::string>&,
                     const std::optional<std::string>&, const std::any&) { ADD_FAILURE() << "queued"; };
    // For files, an empty list or lists of different length are refused at the call: it returns
    // false, queues nothing and never reports. A caller that waits for the callback has to look at
    // the result first.
    EXPECT_FALSE(m_download.Download(std::vector<std::string>{}, std::vector<std::string>{}, nullptr, ignore));
    EXPECT_FALSE(m_download.Download(urls, std::vector<std::string>{paths[0]}, nullptr, ignore));
    EXPECT_EQ(m_download.WaitingCount(), 0u);

    MultiReport report;
    ASSERT_TRUE(m_download.Download(urls, paths, nullptr,
                                    [&](const std::vector<std::string>&, const std::optional<std::string>& failedUrl,
                                        const std::optional<std::string>& error, const std::any&) {
                                        ++report.calls;
                                        report.failedUrl = failedUrl;
                                        report.error = error;
                                    }));
    ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
    EXPECT_FALSE(report.error);
    EXPECT_EQ(ReadBytes(paths[0]), Served(Name(0)));
    EXPECT_EQ(ReadBytes(paths[1]), Served(Name(1)));

    // An empty in-memory list completes at once with no arrays.
    MultiReport empty;
    EXPECT_TRUE(m_download.Download(std::vector<std::string>{}, nullptr,
                                    [&](const std::vector<std::string>&, std::optional<std::vector<DownloadBytes>> bytes,
                                        const std::optional<std::string>&, const std::optional<std::string>& error,
                                        const std::any&) {
                                        ++empty.calls;
                                        empty.bytes = std::move(bytes);
                                        empty.error = error;
                                    }));
    ASSERT_TRUE(RunUntil([&] { return empty.calls > 0; }));
    // The optional is set although the list in it is empty; an unset one would mean failure or
    // cancelling.
    ASSERT_TRUE(empty.bytes);
    EXPECT_TRUE(empty.bytes->empty());
    EXPECT_FALSE(empty.error);
}

TEST_F(ALDownloadTest, WriteFailuresAreReportedWithTheirAddress) {
    WriteBytes(m_tmp.Path() / "blocker", DownloadBytes{1});  // a file where a folder is needed
    // The path needs a folder where a file already lies, so creating the folder fails whatever
    // rights the test runs with.
    const std::string blocked = m_tmp / "blocker/x.bin";
    SingleReport single;
    m_download.Download(Url(Name(0)), blocked, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++single.calls;
                            single.error = error;
                        });
    const std::vector<std::string> urls{Url(Name(1)), Url(Name(2))};
    MultiReport multi;
    // The first file can be written and the second cannot, which shows that the report names the
    // right address.
    m_download.Download(urls, std::vector<std::string>{m_tmp / "ok.bin", blocked}, nullptr,
                        [&](const std::vector<std::string>&, const std::optional<std::string>& failedUrl,
                            const std::optional<std::string>& error, const std::any&) {
                            ++multi.calls;
                            multi.failedUrl = failedUrl;
                            multi.error = error;
                        });
    ASSERT_TRUE(RunUntil([&] { return single.calls && multi.calls; }));
    ASSERT_TRUE(single.error);
    EXPECT_NE(single.error->find("blocker"), std::string::npos) << *single.error;
    EXPECT_EQ(Requests(Name(0)), 1);  // a write failure is not retried
    EXPECT_EQ(multi.failedUrl, urls[1]);
    EXPECT_TRUE(multi.error);
    // A file finished before the failure stays on disk; the unit does not undo it.
    EXPECT_EQ(ReadBytes(m_tmp / "ok.bin"), Served(Name(1)));
}

TEST_F(ALDownloadTest, RunsAtMostFiveUnitsAtATime) {
    // The delay keeps the first five units busy while their number is checked.
    Serve({devserver::ParseFaultRule("/f*:delay=150")});
    std::vector<int> calls(6, 0);
    for (int i = 0; i < 6; ++i) {
        m_download.Download(Url(Name(i)), nullptr,
                            [&calls, i](const std::string&, std::optional<DownloadBytes> bytes,
                                        const std::optional<std::string>& error, const std::any&) {
                                EXPECT_TRUE(bytes);
                                EXPECT_FALSE(error);
                                ++calls[i];
                            });
    }
    // Nothing starts inside Download itself: all six units wait until the first frame.
    EXPECT_EQ(m_download.WaitingCount(), 6u);
    Frame(0.0);
    EXPECT_EQ(m_download.HandlingCount(), 5u);
    EXPECT_EQ(m_download.WaitingCount(), 1u);
    std::size_t mostRunning = 0;
    ASSERT_TRUE(RunUntil([&] {
        // The highest number is taken at every check, so a sixth unit running even briefly beside
        // the others would be noticed.
        mostRunning = std::max(mostRunning, m_download.HandlingCount());
        return calls[5] > 0;
    }));
    EXPECT_EQ(mostRunning, 5u);
    EXPECT_GT(calls[0] + calls[1] + calls[2] + calls[3] + calls[4], 0);  // the sixth waited for an end
    // The callbacks refer to calls, so the test waits until the last unit has ended before it
    // compares and leaves.
    ASSERT_TRUE(RunUntil([&] { return m_download.HandlingCount() == 0; }));
    EXPECT_EQ(calls, std::vector<int>(6, 1));
}

// A unit whose request is done ends in that same frame, and a waiting unit
// takes its place there: N small files in five places take one frame per
// five files after the frame that starts them. Frames are 1/30 s on the
// clock and 100 ms apart in real time, so each small answer (the dev server
// takes a few tens of milliseconds) is in before the next frame.
TEST_F(ALDownloadTest, AFinishedUnitIsReplacedInTheSameFrame) {
    // Five files just fill the places, while 12 and 25 need places to be filled again.
    for (const int count : {5, 12, 25}) {
        SCOPED_TRACE(testing::Message() << count << " files");
        int frame = 0;
        int completed = 0;
        std::vector<int> lastProgressFrame(count, -1), completedFrame(count, -1);
        for (int i = 0; i < count; ++i) {
            // Each progress report overwrites the frame number, so the last one is left at the end
            // for the comparison with the completion frame.
            m_download.Download(
                Url(Name(i % 7)), [&, i](float) { lastProgressFrame[i] = frame; },
                [&, i](const std::string&, std::optional<DownloadBytes> bytes, const std::optional<std::string>& error,
                       const std::any&) {
                    EXPECT_TRUE(bytes);
                    EXPECT_FALSE(error);
                    completedFrame[i] = frame;
                    ++completed;
                });
        }
        // The limit in real time turns a stuck unit into a failed check on the count instead of an
        // endless loop.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (completed < count && std::chrono::steady_clock::now() < end) {
            ++frame;
            Frame(1.0 / 30);
            // Every place freed in this frame was taken again in it.
            const int started = count - static_cast<int>(m_download.WaitingCount());
            // Started units are those finished plus a full set of places, up to the total: with 12
            // files and 5 finished, 10 must have started.
            EXPECT_EQ(started, std::min(count, completed + ALDownload::m_iMaxHandlingNum)) << "frame " << frame;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(completed, count);
        // The frame that saw a request done (its last progress report) is the one that ended it.
        EXPECT_EQ(completedFrame, lastProgressFrame);
        // Rounds up to whole groups: 12 files give (12 + 4) / 5 = 3 rounds and so at most 5
        // frames. One of the two extra frames starts the first units, the other is slack.
        const int rounds = (count + ALDownload::m_iMaxHandlingNum - 1) / ALDownload::m_iMaxHandlingNum;
        EXPECT_LE(frame, rounds + 2) << testing::PrintToString(completedFrame);
    }
}

TEST_F(ALDownloadTest, CleanupEndsRunningUnitsAndDropsWaitingOnes) {
    // With answers two seconds away, no unit can finish between the first frame and Cleanup.
    Serve({devserver::ParseFaultRule("/f*:delay=2000")});
    SingleReport running;
    m_download.Download(Url(Name(0)), nullptr,
                        [&](const std::string&, std::optional<DownloadBytes> bytes,
                            const std::optional<std::string>& error, const std::any&) {
                            ++running.calls;
                            running.bytes = std::move(bytes);
                            running.error = error;
                        });
    // A file report has no bytes to tell a cancel by, so it says "Break".
    SingleReport file;
    const std::string target = m_tmp / "cut/f2.bin";
    m_download.Download(Url(Name(2)), target, nullptr,
                        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                            ++file.calls;
                            file.error = error;
                        });
    MultiReport files;
    m_download.Download(std::vector<std::string>{Url(Name(3))}, std::vector<std::string>{m_tmp / "cut/f3.bin"},
                        nullptr,
                        [&](const std::vector<std::string>&, const std::optional<std::string>& failedUrl,
                            const std::optional<std::string>& error, const std::any&) {
                            ++files.calls;
                            files.failedUrl = failedUrl;
                            files.error = error;
                        });
    // Starts the three units queued so far. The one queued after this frame is still waiting when
    // Cleanup runs, so both states are covered.
    Frame(0.0);
    int dropped = 0;
    m_download.Download(Url(Name(1)), nullptr,
                        [&](const std::string&, std::optional<DownloadBytes>, const std::optional<std::string>&,
                            const std::any&) { ++dropped; });
    // The reports of running units come from within this call, as no further frame runs before
    // they are checked.
    m_download.Cleanup();
    EXPECT_EQ(running.calls, 1);
    EXPECT_FALSE(running.bytes);
    EXPECT_FALSE(running.error);  // no bytes and no error: cancelled
    EXPECT_EQ(file.calls, 1);
    EXPECT_EQ(file.error, "Break");
    EXPECT_EQ(files.calls, 1);
    // A cancelled list names the address it was working on, as a failed one does.
    EXPECT_EQ(files.failedUrl, Url(Name(3)));
    EXPECT_EQ(files.error, "Break");
    // No data had arrived yet, and neither a side file nor its folder is left behind.
    EXPECT_FALSE(fs::exists(m_tmp / "cut"));
    // A unit that never started is dropped without a report, so its owner cannot count on the
    // callback after Cleanup.
    EXPECT_EQ(dropped, 0);
    EXPECT_EQ(m_download.HandlingCount() + m_download.WaitingCount(), 0u);
}

TEST_F(ALDownloadTest, CleanupFromACallbackInsideUpdateIsSafe) {
    int calls = 0;
    for (int i = 0; i < 3; ++i) {
        // Progress is reported from inside the update, so Cleanup changes the set of running units
        // while the update is still going through them. Each unit must still report once: a
        // skipped one would give fewer than 3 calls, one ended twice more.
        m_download.Download(
            Url(Name(i)), [&](float) { m_download.Cleanup(); },
            [&](const std::string&, std::optional<DownloadBytes>, const std::optional<std::string>&,
                const std::any&) { ++calls; });
    }
    Frame(0.0);
    ASSERT_TRUE(RunUntil([&] { return m_download.HandlingCount() == 0; }));
    EXPECT_EQ(calls, 3);
}

// Every unit gives a request up after 30 seconds of real time without a
// byte, whether the server never answers or stops within the body, and
// retries it as after any failed request: after the fifth the unit reports
// the stall to its caller.
TEST_F(ALDownloadTest, EveryUnitGivesUpAStalledRequestAndReportsItAfterItsRetries) {
    // The three shapes of unit, each with its own form of callback: one file in memory, one file
    // on disk, and a list of addresses.
    enum class Kind { Memory, File, Multi };
    struct Case {
        Kind kind;
        const char* fault;
    };
    // A request can stall before its first byte (hang) or after 300 bytes of the body; both must
    // run into the same time limit.
    const Case cases[] = {
        {Kind::Memory, "hang"}, {Kind::Memory, "stall-after=300"}, {Kind::File, "hang"},
        {Kind::File, "stall-after=300"}, {Kind::Multi, "hang"},
    };
    int index = 0;
    for (const Case& c : cases) {
        const std::string name = Name(index++);
        SCOPED_TRACE(name + " " + c.fault);
        Serve({devserver::ParseFaultRule("/" + name + ":" + c.fault)});
        const std::string target = m_tmp / ("stalled/" + name);
        int calls = 0;
        std::optional<std::string> error;
        // Takes the report of the file form. The other two forms pass different arguments and so
        // have their own lambdas that fill the same variables.
        const auto onFile = [&](const std::string&, const std::optional<std::string>& e, const std::any&) {
            ++calls;
            error = e;
        };
        switch (c.kind) {
            case Kind::Memory:
                m_download.Download(Url(name), nullptr,
                                    [&](const std::string&, std::optional<DownloadBytes>,
                                        const std::optional<std::string>& e, const std::any&) {
                                        ++calls;
                                        error = e;
                                    });
                break;
            case Kind::File: m_download.Download(Url(name), target, nullptr, onFile); break;
            case Kind::Multi:
                m_download.Download(std::vector<std::string>{Url(name)}, nullptr,
                                    [&](const std::vector<std::string>&, std::optional<std::vector<DownloadBytes>>,
                                        const std::optional<std::string>&, const std::optional<std::string>& e,
                                        const std::any&) {
                                        ++calls;
                                        error = e;
                                    });
                break;
        }
        for (int request = 1; request <= 5; ++request) {
            SCOPED_TRACE(request);
            // Waits for the next attempt to reach the server. From the second round on, this also
            // shows that the previous stall led to a retry.
            ASSERT_TRUE(RunUntil([&] { return Requests(name) == request; }));
            Settle();  // the bytes before the stall arrive
            // Frames of one second bring the idle time to 29, still below the limit, so neither a
            // new request nor a report may appear. The frame of 1.5 at the end of the round takes
            // it to 30.5 and over the limit. The bytes must be in beforehand, since data arriving
            // later would start the count again.
            for (int i = 0; i < 29; ++i) Frame(1.0);
            Settle();
            EXPECT_EQ(Requests(name), request);
            EXPECT_EQ(calls, 0);
            Frame(1.5);
        }
        ASSERT_TRUE(RunUntil([&] { return calls > 0; }));
        // Gives a sixth request or a second report the chance to show before the counts are
        // checked.
        Settle();
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(error, "No data received for 30 seconds");
        EXPECT_EQ(Requests(name), 5);
        EXPECT_FALSE(fs::exists(target + ".dlpart"));
    }
}

// The bytes of a download to a file reach the disk as they arrive: at every
// frame the side file holds what the request has received, so the unit holds
// no more than the piece it is handed, whatever the size of the file.
TEST_F(ALDownloadTest, DownloadToAFileWritesEachPieceAsItArrives) {
    // The 7 bytes over 12 MiB make the last piece an uneven one.
    constexpr std::size_t kHugeSize = 12 * 1024 * 1024 + 7;
    WriteBytes(m_tmp.Path() / "root" / "huge.bin", Pattern(kHugeSize, 5));
    const std::string target = m_tmp / "streamed/huge.bin";
    std::int64_t mostHeld = 0;
    int progressCalls = 0;
    SingleReport report;
    m_download.DownLoadEx(
        Url("huge.bin"), target,
        [&](float f, const std::any&) {
            // Before the first piece is written there may be no side file. The error code keeps
            // file_size from throwing, and its size then counts as 0.
            std::error_code ec;
            const auto onDisk = static_cast<std::int64_t>(fs::file_size(target + ".dlpart", ec));
            // Turns the fraction back into bytes: 0.5 of the 12582919 bytes gives 6291459.
            const auto received = static_cast<std::int64_t>(static_cast<double>(f) * kHugeSize);
            // The difference is what has been received but is not on disk. The last report is left
            // out, because the side file does not outlive the download.
            if (f < 1.0f) mostHeld = std::max(mostHeld, received - (ec ? 0 : onDisk));
            ++progressCalls;
        },
        [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
            ++report.calls;
            report.error = error;
        });
    ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
    EXPECT_FALSE(report.error);
    // With a single report at the end mostHeld would stay 0 and the check below would prove
    // nothing, so the file must have arrived over several frames.
    EXPECT_GT(progressCalls, 2);
    EXPECT_LE(mostHeld, 64 * 1024);  // the rounding of the fraction only
    EXPECT_EQ(ReadBytes(target), Served("huge.bin"));
    EXPECT_FALSE(fs::exists(target + ".dlpart"));
}

// A file the disk cannot take any more of ends the download at the piece
// that failed: the server stops sending long before the end of the body, so
// a unit that wrote only at the end would never report.
TEST_F(ALDownloadTest, AFullDiskIsNoticedWhileDownloading) {
    WriteBytes(m_tmp.Path() / "root" / "huge.bin", Pattern(6 * 1024 * 1024, 5));
    // The server stops after about 4 MB, well past the limit of 1 MiB set below, so the failed
    // write comes long before the stall.
    Serve({devserver::ParseFaultRule("/huge.bin:stall-after=4000000")});
    const std::string target = m_tmp / "full/huge.bin";
    WriteBytes(target, DownloadBytes{1, 2, 3});
    // Files of this process may not grow past 1 MiB: writes beyond fail
    // as on a full disk (EFBIG instead of ENOSPC).
    struct FileSizeLimit {
        rlimit saved{};
        // By default this signal ends the process when a write passes the limit; ignored, it lets
        // the write return an error. The member is initialised before the constructor body runs,
        // so the signal is ignored before the limit drops.
        void (*handler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        FileSizeLimit() {
            getrlimit(RLIMIT_FSIZE, &saved);
            // Only the soft limit is lowered. The hard limit stays, because a process without
            // privileges could not raise it again.
            const rlimit limited{1u << 20, saved.rlim_max};
            setrlimit(RLIMIT_FSIZE, &limited);
        }
        ~FileSizeLimit() {
            // The limit goes back up before the old handler returns; in the other order a write in
            // between could end the process.
            setrlimit(RLIMIT_FSIZE, &saved);
            std::signal(SIGXFSZ, handler);
        }
    };
    SingleReport report;
    {
        // The limit applies to every file this process writes, so it is held just for the
        // download. The destructor lifts it also when the assertion below leaves the test early.
        FileSizeLimit limit;
        m_download.Download(Url("huge.bin"), target, nullptr,
                            [&](const std::string&, const std::optional<std::string>& error, const std::any&) {
                                ++report.calls;
                                report.error = error;
                            });
        ASSERT_TRUE(RunUntil([&] { return report.calls > 0; }));
    }
    ASSERT_TRUE(report.error);
    EXPECT_NE(report.error->find("Cannot write file " + target + ": File too large"), std::string::npos)
        << *report.error;
    EXPECT_EQ(Requests("huge.bin"), 1);  // the same disk would fail again
    // The failure struck the side file, so the old target still has its three bytes.
    EXPECT_EQ(ReadBytes(target), (DownloadBytes{1, 2, 3}));
    EXPECT_FALSE(fs::exists(target + ".dlpart"));
}

// The front tells a file the storage cannot hold from other write failures,
// so its owner can say that storage is short.
TEST_F(ALDownloadTest, TheFrontTellsAFullStorageFromOtherWriteFailures) {
    WriteBytes(m_tmp.Path() / "blocker", DownloadBytes{1});  // a file where a folder is needed
    std::optional<std::string> error;
    // A success is stored as "none", so the wait below ends in either case and an unexpected
    // success shows in the text comparison.
    const auto report = [&](const std::vector<std::string>&, const std::optional<std::string>&,
                            const std::optional<std::string>& e, const std::any&) { error = e.value_or("none"); };
    ASSERT_TRUE(m_download.Download({Url(Name(0))}, {m_tmp / "blocker/f0.bin"}, nullptr, report));
    ASSERT_TRUE(RunUntil([&] { return error.has_value(); }));
    EXPECT_NE(error->find("Cannot create folder"), std::string::npos) << *error;
    // A folder that cannot be created is a write failure too, but it says nothing about free
    // space.
    EXPECT_FALSE(m_download.StorageFull());

    // The answer waits, so the side file can meet a full device after the
    // request began (a new attempt starts its side file afresh).
    Serve({devserver::ParseFaultRule("/" + Name(1) + ":delay=100")});
    const std::string target = m_tmp / "full/f1.bin";
    // The folder must exist before the link is placed in it, while the request is still waiting
    // for its answer.
    fs::create_directories(m_tmp / "full");
    // The wait below looks for a value, so the error of the first part has to be cleared first.
    error.reset();
    ASSERT_TRUE(m_download.Download({Url(Name(0)), Url(Name(1))}, {m_tmp / "full/f0.bin", target}, nullptr, report));
    ASSERT_TRUE(RunUntil([&] { return Requests(Name(1)) > 0; }));
    // Every write to /dev/full fails with ENOSPC. The link takes the place of the side file once
    // the request is counted and before the delayed answer brings data.
    fs::create_symlink("/dev/full", target + ".dlpart");
    ASSERT_TRUE(RunUntil([&] { return error.has_value(); }));
    // The expected text is built from ENOSPC itself, so it follows the wording of the platform's C
    // library.
    EXPECT_EQ(*error, "Cannot write file " + target + ": " + std::error_code(ENOSPC, std::generic_category()).message());
    EXPECT_TRUE(m_download.StorageFull());
    // Like other write failures, a full device is not tried again.
    EXPECT_EQ(Requests(Name(1)), 1);
}

}  // namespace
