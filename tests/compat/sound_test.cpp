// dos.h's sound() and nosound() against a private sound server: a
// PulseAudio daemon of the test's own with a null sink, whose monitor is
// recorded with parec; the recording's frequency is measured from its
// zero crossings. Skips, saying why, where the server cannot start. Each
// test runs in a process of its own (the player is per process).
// Depends on the compatibility headers, GoogleTest and POSIX.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/dos.h"

namespace {

constexpr int kRate = 44100;

bool Eventually(const std::function<bool()>& done, int timeout_ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Starts `argv` with stdout to `out` (or /dev/null) and the environment
// given; its pid, or -1.
pid_t Spawn(const std::vector<std::string>& argv, const std::string& out,
            const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  std::vector<std::string> strings = argv, envs = env;
  for (std::string& s : strings) args.push_back(s.data());
  args.push_back(nullptr);
  for (std::string& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int fd = ::open(out.empty() ? "/dev/null" : out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(fd, 1);
  ::dup2(null, 2);
  ::dup2(null, 0);
  ::execvpe(args[0], args.data(), envp.data());
  ::_exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
}

std::vector<std::int16_t> Samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::int16_t> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = static_cast<std::int16_t>((bytes[2 * i] & 0xFF) | (bytes[2 * i + 1] << 8));
  }
  return samples;
}

// The sounding part of a recording: from its first loud sample to its last.
struct Sounding {
  std::size_t first = 0, last = 0;
  bool any = false;
};
Sounding Loud(const std::vector<std::int16_t>& s) {
  Sounding r;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (std::abs(s[i]) > 1000) {
      if (!r.any) r.first = i;
      r.last = i;
      r.any = true;
    }
  }
  return r;
}

class PrivateSoundServer : public testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v pulseaudio >/dev/null && command -v parec >/dev/null") != 0) {
      GTEST_SKIP() << "pulseaudio or parec is not installed (scripts/install-deps installs them)";
    }
    char dir[] = "/tmp/vek_sound_XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    dir_ = dir;
    socket_ = dir_ + "/native";
    env_ = {"HOME=" + dir_, "XDG_RUNTIME_DIR=" + dir_, "PULSE_RUNTIME_PATH=" + dir_,
            "PATH=/usr/bin:/bin", "PULSE_SERVER=unix:" + socket_};
    server_ = Spawn({"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--use-pid-file=no", "--disable-shm=yes",
                     "-L", "module-native-protocol-unix socket=" + socket_ + " auth-anonymous=1",
                     "-L", "module-null-sink sink_name=vektest"},
                    "", env_);
    struct stat st {};
    if (!Eventually([&] { return ::stat(socket_.c_str(), &st) == 0; }, 10000)) {
      GTEST_SKIP() << "the private sound server did not start";
    }
    ::setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
  }
  void TearDown() override {
    nosound();
    Stop(recorder_);
    Stop(server_);
    if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
  }
  void Record() {
    recorder_ = Spawn({"parec", "--device=vektest.monitor", "--raw", "--format=s16le",
                       "--rate=" + std::to_string(kRate), "--channels=1", "--latency-msec=20"},
                      dir_ + "/rec.raw", env_);
  }
  std::vector<std::int16_t> Recording() const { return Samples(dir_ + "/rec.raw"); }

  std::string dir_, socket_;
  std::vector<std::string> env_;
  pid_t server_ = -1, recorder_ = -1;
};

// 440 Hz is heard as 440 Hz (its zero crossings counted over the
// sounding part), and nosound() ends it.
TEST_F(PrivateSoundServer, SoundPlaysASquareWaveUntilNosound) {
  Record();
  sound(440);
  // Half a second of tone recorded, however long the server takes to start.
  ASSERT_TRUE(Eventually(
      [&] {
        const Sounding s = Loud(Recording());
        return s.any && s.last - s.first > kRate / 2;
      },
      15000))
      << "no tone was recorded";
  nosound();
  const std::size_t stopped_at = Recording().size();
  // A quarter of a second of silence after the stop.
  ASSERT_TRUE(Eventually(
      [&] {
        const std::vector<std::int16_t> r = Recording();
        const Sounding s = Loud(r);
        return r.size() > stopped_at && r.size() - s.last > kRate / 4;
      },
      15000))
      << "the tone went on after nosound()";

  // The period is the median distance between rising edges: a gap in the
  // stream (a loaded machine may starve the player now and then) gives a
  // few long intervals, not a different median.
  const std::vector<std::int16_t> r = Recording();
  const Sounding s = Loud(r);
  std::vector<std::size_t> periods;
  std::size_t last_rise = 0;
  for (std::size_t i = s.first + 1; i <= s.last; ++i) {
    if (r[i - 1] < -1000 && r[i] > 1000) {
      if (last_rise != 0) periods.push_back(i - last_rise);
      last_rise = i;
    }
  }
  ASSERT_GT(periods.size(), 100u);
  std::nth_element(periods.begin(), periods.begin() + periods.size() / 2, periods.end());
  EXPECT_NEAR(static_cast<double>(kRate) / periods[periods.size() / 2], 440.0, 440.0 * 0.03);
}

// No server answering: sound() and nosound() return and say nothing.
TEST(NoSoundServer, SoundIsSilentWithoutAMessage) {
  ::setenv("PULSE_SERVER", "unix:/nonexistent/vek-no-server", 1);
  testing::internal::CaptureStderr();
  sound(880);
  nosound();
  sound(440);
  nosound();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
