/*
 * Runs the log channel from the calls that make a record to the bytes in the daily file. A record
 * normally goes through the queue of one worker thread, which adds the date and appends it as
 * UTF-16, so a test has to flush or shut down the worker before it reads the file. With
 * XTFile::s_bIsThread off, the calling thread writes at once. Errors take a detour: they go to the
 * console and reach the file only through the hook that RegException installs. Clock, cache
 * folder, hooks and worker are shared by the whole process, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "foundation/LogRecord.h"
#include "foundation/TCFC.h"
#include "foundation/TCK.h"
#include "platform/TextEncoding.h"
#include "foundation/XFileThread.h"
#include "foundation/XTFile.h"
#include "platform/Application.h"
#include "platform/Console.h"
#include "support/ConsoleCapture.h"
#include "support/FileContents.h"
#include "support/TempDir.h"
#include "foundation/AppPath.h"

namespace {

namespace fs = std::filesystem;

// std::tm counts years from 1900 and months from 0, so Day(2024, 3, 7) stores 124 and 2. Weekday
// and day of the year stay zero, so text made from the result must not rely on them.
std::tm Day(int year, int month, int day, int hour = 14, int minute = 5, int second = 9) {
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return when;
}

// Polls a state the worker reaches on its own; never a timing rule.
bool WaitUntil(const std::function<bool()>& reached) {
    // The steady clock does not jump when the system time is set. Five seconds is only the point
    // of giving up; a state that is reached earlier ends the wait at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!reached()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

// Threads of the process. A sanitizer starts a helper thread of its own with
// the first thread the process makes, so one short thread runs before the
// first count: a test's counts are relative to its start.
std::size_t ThreadCount() {
    // A static initializer runs once per process, so the extra thread is made only by the first
    // call.
    static const bool s_bHelpersUp = [] {
        std::thread([] {}).join();
        return true;
    }();
    (void)s_bHelpersUp;
    // Linux keeps one entry per live thread in this folder, so the number of entries is the number
    // of threads.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

using testsupport::ReadBytes;

// Little-endian bytes of UTF-16 code units, built without the encoder.
encoding::Bytes Le(std::u16string_view units) {
    encoding::Bytes bytes;
    for (char16_t u : units) {
        // Low byte first: U+6F22 gives 22 6F. Doing this by hand keeps an error in the encoder
        // from hiding in the expected bytes.
        bytes.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return bytes;
}

// Logs from a static destructor, which runs after the exit shutdown.
struct LateLogger {
    // Set only inside the child process of the exit test, so the test program's own exit logs
    // nothing here.
    bool armed = false;
    ~LateLogger() {
        if (armed) TCK::LOG("after the exit shutdown");
    }
} g_lateLogger;

class LogChannelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Ends a worker left from an earlier test before the folder and clock change; otherwise
        // its remaining records could land in this test's folder.
        XFileThread::Shutdown();
        m_oldCache = platform::Application::TemporaryCachePath();
        m_oldDevelopment = platform::Application::IsDevelopmentBuild();
        platform::Application::SetTemporaryCachePath(m_dir.Str());
        // AppPath keeps the cache folder it found first, so this has to follow the new path or the
        // log would go on in the old folder.
        AppPath::ResetCache();
        // A fixed time makes the folder name and the stamp of each record predictable.
        LogRecord::SetClock([] { return Day(2024, 3, 7); });
        platform::Console::SetEcho(false);
    }

    void TearDown() override {
        // The worker goes first, while the test's folder and clock still apply, because shutting
        // down writes what is still queued.
        XFileThread::Shutdown();
        TCK::UnRegException();
        // The hook may hold references to locals of the test body, which are gone by now.
        TCFC::m_dgOnLog = nullptr;
        XTFile::s_bIsThread = true;
        LogRecord::SetClock({});
        platform::Console::SetEcho(true);
        platform::Application::SetDevelopmentBuild(m_oldDevelopment);
        platform::Application::SetTemporaryCachePath(m_oldCache);
        AppPath::ResetCache();
    }

    // Month and day carry no leading zeros in the folder name, unlike in the record's stamp.
    fs::path LogFile(const std::string& day = "2024-3-7") const { return m_dir.Path() / "Log" / day / "Log.txt"; }

    // The texts of the day's records, checking each record's ending.
    std::vector<std::string> Records(const std::string& day = "2024-3-7",
                                     const std::string& stamp = "03/07/2024 14:05:09") {
        const encoding::Bytes bytes = ReadBytes(LogFile(day));
        if (bytes.empty()) return {};
        EXPECT_TRUE(bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE);
        // Skips the two bytes of the byte order mark just checked; the rest must be whole records.
        std::string text = encoding::Utf16LeToUtf8(bytes.data() + 2, bytes.size() - 2);
        const std::string end = "--" + stamp + "\r\n";
        std::vector<std::string> records;
        // Cuts the text at each full ending, not at line breaks, so a record may contain line
        // breaks itself. For "a--stamp" and "b--stamp" it yields "a" and "b" and leaves nothing
        // over; any remainder is a record without its ending.
        for (std::size_t at = text.find(end); at != std::string::npos; at = text.find(end)) {
            records.push_back(text.substr(0, at));
            text.erase(0, at + end.size());
        }
        EXPECT_EQ(text, "") << "bytes after the last record";
        return records;
    }

    // Flushes the worker, returns the records and starts an empty file.
    std::vector<std::string> TakeRecords() {
        // The worker writes on its own thread, so the file is complete only after Flush has
        // returned true.
        EXPECT_TRUE(XFileThread::Inst().Flush());
        std::vector<std::string> records = Records();
        // If nothing was written there is no file, and remove simply returns false. The next
        // record starts a new file with its own mark, which Records checks again.
        fs::remove(LogFile());
        return records;
    }

    testsupport::TempDir m_dir;
    std::string m_oldCache;
    bool m_oldDevelopment = false;
};

TEST_F(LogChannelTest, DateAndDailyFolderForms) {
    struct Row {
        std::tm when;
        const char* folder;
        const char* stamp;
    };
    // The folder name is year first without padding, the stamp is month first with two digits
    // each. The second and third rows cover the turn of a year.
    const Row rows[] = {
        {Day(2024, 3, 7, 14, 5, 9), "2024-3-7", "03/07/2024 14:05:09"},
        {Day(2023, 12, 31, 23, 59, 59), "2023-12-31", "12/31/2023 23:59:59"},
        {Day(2025, 1, 1, 0, 0, 0), "2025-1-1", "01/01/2025 00:00:00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.folder);
        EXPECT_EQ(LogRecord::DailyFolderName(row.when), row.folder);
        EXPECT_EQ(LogRecord::DateTimeText(row.when), row.stamp);
    }
}

TEST_F(LogChannelTest, QueuedRecordsGoToTheDailyFileAsUtf16WithOneMark) {
    TCK::LOG("a");
    TCK::LOG("\xC3\xA9\xE6\xBC\xA2");  // é漢
    ASSERT_TRUE(XFileThread::Inst().Flush());

    std::vector<std::string> days;
    for (const auto& entry : fs::directory_iterator(m_dir.Path() / "Log")) days.push_back(entry.path().filename());
    EXPECT_EQ(days, std::vector<std::string>{"2024-3-7"});

    // The mark is expected once, in front of the first record. The second record has two
    // characters outside ASCII, which take five bytes in UTF-8 but one 16-bit unit each here.
    encoding::Bytes expected = {0xFF, 0xFE};
    for (std::u16string_view record : {u"a--03/07/2024 14:05:09\r\n", u"\u00E9\u6F22--03/07/2024 14:05:09\r\n"}) {
        const encoding::Bytes units = Le(record);
        expected.insert(expected.end(), units.begin(), units.end());
    }
    EXPECT_EQ(ReadBytes(LogFile()), expected);
}

TEST_F(LogChannelTest, SynchronousWritersAppendWithoutASecondMark) {
    // Writing now happens inside the calls, so the files can be read without a flush.
    XTFile::s_bIsThread = false;
    // A file from an earlier run already begins with the mark. The new record has to be appended
    // behind the old one without writing a second mark.
    testsupport::WriteBytes(LogFile(), Le(u"\uFEFFold--03/07/2024 14:05:09\r\n"));
    TCK::LOG("new");
    XTFile::Log_GMTool("tool");
    // This writer takes folder and file name from the caller and ends its line without a date.
    XTFile::LogFindShaderReference(m_dir / "find", "Shaders.txt", "line");

    EXPECT_EQ(Records(), (std::vector<std::string>{"old", "new"}));
    EXPECT_EQ(ReadBytes(m_dir.Path() / "Log_GMTool" / "2024-3-7" / "Log.txt"),
              Le(u"\uFEFFtool--03/07/2024 14:05:09\r\n"));
    EXPECT_EQ(ReadBytes(m_dir.Path() / "find" / "Shaders.txt"), Le(u"\uFEFFline\r\n"));
}

TEST_F(LogChannelTest, UnwritableFileCostsTheRecordAndWarns) {
    XTFile::s_bIsThread = false;
    fs::create_directories(LogFile());  // a folder where the file should be
    testsupport::ConsoleCapture console;
    // The call must return normally: a failed write costs the record and leaves a console warning,
    // not an exception.
    TCK::LOG("lost");
    EXPECT_EQ(console.Texts(platform::LogType::Warning), std::vector<std::string>{"Log Write failed"});
}

TEST_F(LogChannelTest, LevelsMarkTheirRecords) {
    TCK::RegException();
    struct Row {
        const char* name;
        bool development;
        std::function<void()> call;
        std::vector<std::string> records;
    };
    // TDEBUG files nothing in a release build, for text as well as for values. The last row shows
    // that a plain console message is not filed even with the hook registered, unlike errors and
    // asserts.
    const std::vector<Row> rows = {
        {"LOG", true, [] { TCK::LOG("t"); }, {"t"}},
        {"TINFO", true, [] { TCK::TINFO("t"); }, {"[INFO]t"}},
        {"TDEBUG development", true, [] { TCK::TDEBUG("t"); }, {"[DEBUG]t"}},
        {"TDEBUG value", true, [] { TCFC::TDEBUG(42); }, {"[DEBUG]42"}},
        {"TDEBUG release", false, [] { TCK::TDEBUG("t"); }, {}},
        {"TDEBUG value release", false, [] { TCFC::TDEBUG(4.5); }, {}},
        {"TWARNING once", true, [] { TCK::TWARNING("w"); }, {"[WARNING]w"}},
        {"FireBase user", true, [] { TCK::SetUserId_FireBase("u1"); }, {"[INFO]SetUserId_FireBase:u1"}},
        {"FireBase key", true, [] { TCK::SetCustomKey_FireBase("k", "v"); },
         {"[INFO]SetCustomKey_FireBase: Key=[k] Value=[v]"}},
        {"FireBase log", true, [] { TCK::Log_FireBase("m"); }, {"[INFO]Log_FireBase:m"}},
        {"plain console message", true, [] { platform::Console::Log("ignored"); }, {}},
    };
    TCK::LOG("start");  // starts the worker, so every row can flush
    TakeRecords();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The build kind must be set before the call, since the TDEBUG rows depend on it.
        platform::Application::SetDevelopmentBuild(row.development);
        row.call();
        EXPECT_EQ(TakeRecords(), row.records);
    }
}

TEST_F(LogChannelTest, ErrorsReachTheFileOnlyThroughTheConsoleHook) {
    // Without the hook this error leaves no trace in the file, so the only record below is
    // "start".
    TCK::TERRO("before", "F", 1, "M");
    TCK::LOG("start");
    EXPECT_EQ(TakeRecords(), std::vector<std::string>{"start"});

    TCK::RegException();
    TCK::RegException();  // a second registration must not double records
    TCK::TERRO("x", "F", 12, "M");
    // Holds the number of the line directly below, which the record must name. Keep the two lines
    // together: anything put between them makes the expected number wrong.
    const int line = __LINE__ + 1;
    TCK::TERRO("y");
    platform::Console::LogAssert("a");

    const std::vector<std::string> records = TakeRecords();
    ASSERT_EQ(records.size(), 3u);
    // Only the beginning is compared, because the trace that follows depends on the build. In the
    // next record the place was filled in by the call itself: the source path without its ending,
    // the line, and TestBody, the method that TEST_F generates for the test's code.
    EXPECT_TRUE(records[0].starts_with("[ERRO][Error]:x,F,12,M Trace:")) << records[0];
    EXPECT_TRUE(records[1].starts_with("[ERRO][Error]:y,tests/foundation/LogChannelTest," + std::to_string(line) +
                                       ",TestBody Trace:"))
        << records[1];
    EXPECT_TRUE(records[2].starts_with("[ERRO][Assert]:a Trace:")) << records[2];
}

TEST_F(LogChannelTest, UnhandledBaseExceptionIsFiledWithItsFrames) {
    TCK::RegException();
    TCK::RegException();
    TCK::LOG("start");
    TakeRecords();

    // Only the base exception is filed. The derived one below leaves no record, so exactly one is
    // expected although two were reported and the hook was registered twice.
    platform::Console::ReportUnhandledException(platform::Exception("boom"));
    platform::Console::ReportUnhandledException(CheckException("derived"));
    const std::vector<std::string> records = TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with("[ERRO][platform::Exception]:")) << records[0];
    EXPECT_NE(records[0].find("() (at "), std::string::npos);
    EXPECT_EQ(records[0].find('\n'), std::string::npos) << "frames follow each other without a separator";
}

TEST_F(LogChannelTest, CheckPassesOrRaisesItsMessage) {
    TCK::RegException();
    TCK::LOG("start");
    TakeRecords();

    EXPECT_TRUE(TCK::CHECK(true, "E", "F", 3, "M"));
    EXPECT_TRUE(TCK::CHECK(true, "E"));
    try {
        // The message joins file, line and method without separators, so "F", 3 and "M" appear as
        // F3M behind the marked-up text.
        TCK::CHECK(false, "E", "F", 3, "M");
        ADD_FAILURE() << "no error raised";
    } catch (const CheckException& e) {
        EXPECT_STREQ(e.what(), "[CHECK]<Color=yellow> E </Color>F3M");
    }
    // The number of the next line, which is not checked itself; the CHECK inside the try block
    // sits two lines further down, hence line + 2 in the expected text. Inserting or removing a
    // line between here and that call breaks the comparison.
    const int line = __LINE__ + 1;
    EXPECT_THROW(TCK::CHECK(false, "E"), CheckException);
    try {
        TCK::CHECK(false, "E");
    } catch (const CheckException& e) {
        EXPECT_EQ(std::string(e.what()), "[CHECK]<Color=yellow> E </Color>tests/foundation/LogChannelTest" +
                                             std::to_string(line + 2) + "TestBody");
    }
    // A failed CHECK only throws. As the exceptions were caught here, nothing reached the file
    // even with the hook registered.
    EXPECT_EQ(TakeRecords(), std::vector<std::string>{});
}

TEST_F(LogChannelTest, ForcedRecordCarriesTheStack) {
    // The second argument appends the call stack right behind the text, with no separator between
    // "t" and "Stack==>>".
    XTFile::Log("t", true);
    const std::vector<std::string> records = TakeRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].starts_with("tStack==>>")) << records[0];
    EXPECT_NE(records[0].find("() (at "), std::string::npos);
}

TEST_F(LogChannelTest, HookSeesEveryRecordUntilCleared) {
    std::vector<std::string> seen;
    // The callback refers to the local vector, so it is cleared before the vector goes out of
    // scope. It receives the text with its level mark but without the date, which is added for the
    // file.
    TCFC::m_dgOnLog = [&](const std::string& text) { seen.push_back(text); };
    TCK::TINFO("a");
    TCK::LOG("b");
    TCK::TWARNING("c");
    TCFC::m_dgOnLog = nullptr;
    TCK::LOG("d");
    EXPECT_EQ(seen, (std::vector<std::string>{"[INFO]a", "b", "[WARNING]c"}));
    EXPECT_EQ(TakeRecords(), (std::vector<std::string>{"[INFO]a", "b", "[WARNING]c", "d"}));
}

TEST_F(LogChannelTest, MainThreadIsTheFirstUser) {
    // A record is logged first so that this thread has used the channel before the question is
    // asked.
    TCK::LOG("first use");
    EXPECT_TRUE(TCFC::_IsMainThread());
    bool other = true;
    // Joining before the check makes the other thread's write to the flag visible here and rules
    // out a race.
    std::thread([&] { other = TCFC::_IsMainThread(); }).join();
    EXPECT_FALSE(other);
}

// A worker already waiting when paused writes the next record; then the
// queue holds 1024, drops the 1025th, and after Resume writes the 1024 in
// order, dated when written.
TEST_F(LogChannelTest, PausedQueueHoldsCapacityAndDropsTheRest) {
    XFileThread& thread = XFileThread::Inst();
    TCK::LOG("first");
    ASSERT_TRUE(thread.Flush());
    // The extra write expected below depends on the worker already being in its wait when it is
    // paused, so the test makes sure of that first.
    ASSERT_TRUE(WaitUntil([&] { return thread.IsWaiting(); }));

    thread.Stop();
    // Counts are compared with a starting value, so records written before this point do not
    // matter.
    const auto written = thread.WrittenCount();
    TCK::LOG("taken by the waiting worker");
    ASSERT_TRUE(WaitUntil([&] { return thread.WrittenCount() == written + 1; }));

    const auto dropped = thread.DroppedCount();
    std::vector<std::string> queued;
    // Numbered texts r0, r1 and so on make a lost, doubled or swapped record visible in the final
    // comparison.
    for (std::size_t i = 0; i < XFileThread::kCapacity; ++i) queued.push_back("r" + std::to_string(i));
    for (const std::string& record : queued) TCK::LOG(record);
    EXPECT_EQ(thread.DroppedCount(), dropped);
    TCK::LOG("overflow");
    EXPECT_EQ(thread.DroppedCount(), dropped + 1);
    EXPECT_EQ(thread.WrittenCount(), written + 1);

    // The clock has to move before Resume, or the worker could write some records under the old
    // day. The queued records were pushed on the 7th but must all appear in the folder of the 8th.
    LogRecord::SetClock([] { return Day(2024, 3, 8); });
    thread.Resume();
    ASSERT_TRUE(thread.Flush());
    EXPECT_EQ(Records(), (std::vector<std::string>{"first", "taken by the waiting worker"}));
    EXPECT_EQ(Records("2024-3-8", "03/08/2024 14:05:09"), queued);
}

TEST_F(LogChannelTest, ShutdownWritesWhatIsQueuedAndLeavesNoThread) {
    XFileThread& thread = XFileThread::Inst();
    // Getting the instance does not start the worker; the first record does, which is why the
    // count is taken before it and rises by one after it.
    const std::size_t threads = ThreadCount();
    TCK::LOG("a");
    EXPECT_EQ(ThreadCount(), threads + 1);
    // Pausing makes sure that records are still waiting when Shutdown is called; it must write
    // them in order despite the pause.
    thread.Stop();
    TCK::LOG("b");
    TCK::LOG("c");
    XFileThread::Shutdown();
    // The system may list a finished thread for a moment longer, so the count is polled and not
    // compared once.
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threads; }));
    EXPECT_FALSE(thread.GetUpdateState());
    EXPECT_EQ(Records(), (std::vector<std::string>{"a", "b", "c"}));

    // The instance stays usable after Shutdown: the next record starts a fresh worker, and the
    // earlier Stop no longer holds it back.
    TCK::LOG("a new worker");
    EXPECT_TRUE(thread.Flush()) << "not paused any more";
    EXPECT_EQ(Records().back(), "a new worker");
}

TEST_F(LogChannelTest, EndedWorkerOnlyQueuesUntilShutdown) {
    XFileThread& thread = XFileThread::Inst();
    const std::size_t threads = ThreadCount();
    TCK::LOG("a");
    ASSERT_TRUE(thread.Flush());
    // End stops the worker but leaves the update state set, whereas Shutdown clears it. While that
    // lasts, new records are accepted into the queue and no thread takes them.
    thread.End();
    EXPECT_TRUE(thread.GetUpdateState());
    EXPECT_TRUE(WaitUntil([&] { return ThreadCount() == threads; }));
    TCK::LOG("b");
    EXPECT_EQ(ThreadCount(), threads) << "a push after End does not start a worker";
    // With no worker to empty the queue, Flush has to report failure instead of waiting for good.
    EXPECT_FALSE(thread.Flush());
    EXPECT_EQ(Records(), std::vector<std::string>{"a"});

    // Shutdown writes the record left in the queue even though the worker has already gone, and so
    // makes up for End.
    XFileThread::Shutdown();
    EXPECT_EQ(Records(), (std::vector<std::string>{"a", "b"}));
}

TEST_F(LogChannelTest, ProcessExitWritesEverythingAndJoins) {
    XFileThread::Shutdown();  // no worker may run across the fork
    // The block runs in a child process. Its worker is paused with two records queued, so they can
    // reach the file only through the shutdown done at exit. std::exit also runs static
    // destructors, and the armed logger adds its record there, when no worker may be relied on any
    // more.
    EXPECT_EXIT(
        {
            g_lateLogger.armed = true;
            XFileThread::Inst().Stop();
            TCK::LOG("queued 1");
            TCK::LOG("queued 2");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent reads the file the child left in the folder both share. Arming the logger changed
    // only the child's memory, so the parent's own logger stays silent.
    EXPECT_EQ(Records(), (std::vector<std::string>{"queued 1", "queued 2", "after the exit shutdown"}));
}

}  // namespace
