/*
 * Implements PrivateBus by starting dbus-daemon on a socket in a fresh temporary directory and
 * reading its address from a pipe. It can also start python3-dbusmock's notification template on
 * that bus, logging to a file in the same directory. The constructor sets ready_ only once the bus
 * is up and, when asked, the Notifications name has an owner; the destructor stops both children
 * and deletes the directory. notifies() parses the mock's log line by line, and waitForNotifies
 * polls it until enough calls appear or time runs out.
 */
#include "private_bus.h"

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace mv::notification::testing {

namespace {

// @DIR@ is replaced with the temporary directory so the socket lives there. The default policy
// lets any connection own names, send anywhere and eavesdrop.
constexpr const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=@DIR@</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// Sends SIGTERM, then polls up to 100 times 20 ms apart, about two seconds, before forcing
// SIGKILL. pid is set to -1, so a second call does nothing.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Opens a fresh connection and asks the bus whether name has an owner, with a 5-second call
// timeout. A failed connect or call counts as not owned.
bool nameHasOwner(const std::string& address, const char* name) {
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, nullptr);
  if (bus == nullptr) return false;
  bool owned = false;
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                "org.freedesktop.DBus", "NameHasOwner", g_variant_new("(s)", name),
                                                G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
  if (reply != nullptr) {
    gboolean b = FALSE;
    g_variant_get(reply, "(b)", &b);
    owned = b;
    g_variant_unref(reply);
  }
  g_object_unref(bus);
  return owned;
}

}  // namespace

PrivateBus::PrivateBus(bool withDaemon) {
  char pattern[] = "/tmp/mv-notify-bus-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return;
  dir_ = pattern;
  std::string config = kBusConfig;
  // The placeholder is 5 characters long, so replacing 5 removes all of it.
  config.replace(config.find("@DIR@"), 5, dir_);
  const std::string configPath = dir_ + "/bus.conf";
  std::ofstream(configPath) << config;

  int pipeFds[2];
  if (pipe(pipeFds) != 0) return;
  // The child points its stdout at the pipe so --print-address=1 writes the address there, and
  // discards stderr. If exec fails it exits with 127.
  bus_ = fork();
  if (bus_ == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    if (int devnull = open("/dev/null", O_WRONLY); devnull >= 0) dup2(devnull, STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address=1", ("--config-file=" + configPath).c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFds[1]);
  std::string line;
  char c;
  while (read(pipeFds[0], &c, 1) == 1 && c != '\n') line += c;
  close(pipeFds[0]);
  address_ = line;
  if (address_.empty()) return;

  // Without the mock, the bus alone counts as ready.
  if (!withDaemon) {
    ready_ = true;
    return;
  }
  daemon_ = fork();
  if (daemon_ == 0) {
    // The mock finds the private bus through this variable. Its output is discarded, and its calls
    // go to daemon.log in the bus directory, where notifies() reads them.
    setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    const std::string log = dir_ + "/daemon.log";
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDOUT_FILENO);
    dup2(devnull, STDERR_FILENO);
    execl("/usr/bin/python3", "python3", "-m", "dbusmock", "--template", "notification_daemon", "-l", log.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Polls up to 300 times 50 ms apart, about 15 seconds, for the mock to claim
  // org.freedesktop.Notifications. If it never does, ready_ stays false.
  for (int i = 0; i < 300 && !ready_; ++i) {
    ready_ = nameHasOwner(address_, "org.freedesktop.Notifications");
    if (!ready_) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

PrivateBus::~PrivateBus() {
  // The mock is stopped before the bus it is connected to.
  stop(daemon_);
  stop(bus_);
  if (!dir_.empty()) {
    std::error_code ignored;
    // Removal errors go into ignored, so the destructor does not throw.
    std::filesystem::remove_all(dir_, ignored);
  }
}

std::vector<LoggedNotify> PrivateBus::notifies() const {
  std::vector<LoggedNotify> out;
  std::ifstream in(dir_ + "/daemon.log");
  std::stringstream all;
  all << in.rdbuf();
  // <time> Notify "app" <replaces> "icon" "summary" "body" [actions] {hints} <timeout>
  // Test texts hold no quotes or line breaks, so each call is one line.
  static const std::regex call(R"re(^\S+ Notify "([^"]*)" 0 "([^"]*)" "([^"]*)" "([^"]*)" \[\] \{(.*)\} -1$)re");
  // A hint value is either a quoted string, kept with its quotes, or a bare True or False.
  static const std::regex hint(R"re("([^"]+)": ("[^"]*"|True|False))re");
  std::string line;
  while (std::getline(all, line)) {
    std::smatch m;
    // Lines that are not Notify calls with replaces-id 0, no actions and timeout -1 are skipped.
    if (!std::regex_match(line, m, call)) continue;
    LoggedNotify n{m[1], m[2], m[3], m[4], {}};
    const std::string hints = m[5];
    for (auto it = std::sregex_iterator(hints.begin(), hints.end(), hint); it != std::sregex_iterator(); ++it)
      n.hints[(*it)[1]] = (*it)[2];
    out.push_back(std::move(n));
  }
  return out;
}

std::vector<LoggedNotify> PrivateBus::waitForNotifies(std::size_t count, double timeoutSeconds) const {
  // The log is read once before the deadline is checked, so a zero timeout still returns what is
  // logged.
  auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
  auto got = notifies();
  while (got.size() < count && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    got = notifies();
  }
  return got;
}

}  // namespace mv::notification::testing
