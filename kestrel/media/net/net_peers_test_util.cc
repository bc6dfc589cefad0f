/*
 * Provides the peers the network stream tests talk to on loopback ports. The functions for nginx,
 * vsftpd, microsocks and tinyproxy hand ChildServer a callback that builds the command line, and
 * where needed a configuration file, for a given port; ChildServer owns the resulting process.
 * ScriptedPeer instead listens inside the test program: its thread accepts in Run and passes
 * sockets to Handle, which calls the test's handler. Its destructor shares stopping_ and open_
 * with these threads under lock_, so that it can wake blocked handlers and join them.
 */
#include "kestrel/media/net/net_peers_test_util.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

#include "kestrel/media/net/net_connection.h"
#include "support/no_hang.h"
#include "support/server_process.h"

extern char** environ;

namespace net_test {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address;
  memset(&address, 0, sizeof(address));
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  return address;
}

}  // namespace

bool RunQuiet(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  // args only points into argv's strings, and needs the closing null that marks the end of an
  // argument list.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int error =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0)
    return false;
  int status = 0;
  // A child ended by a signal counts as a failure, as does a non-zero exit.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

ScopedReceiveTimeout::ScopedReceiveTimeout(int seconds) {
  set_receive_timeout_for_testing(seconds);
}

ScopedReceiveTimeout::~ScopedReceiveTimeout() {
  // Goes back to the default, not to the value before, so the end of an inner scope also ends the
  // effect of an outer one.
  set_receive_timeout_for_testing(kReceiveTimeoutSeconds);
}

bool HaveProgram(const std::string& path) {
  return access(path.c_str(), X_OK) == 0;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ChildServer::~ChildServer() {
  Stop();
}

bool ChildServer::Start(
    const std::function<std::vector<std::string>(int port)>& argv_for_port) {
  Stop();
  std::string why;
  pid_ = test_support::StartServerOnFreePort(argv_for_port, &port_, &why);
  if (pid_ < 0)
    fprintf(stderr, "server not started: %s\n", why.c_str());
  return pid_ > 0;
}

bool ChildServer::StartReporting(const std::vector<std::string>& argv) {
  Stop();
  std::string line;
  std::string why;
  pid_ = test_support::StartReportingServer(argv, {}, &line, &why);
  // atoi gives 0 for a line without a number, which makes the start fail below; the child is then
  // kept until Stop.
  port_ = pid_ > 0 ? atoi(line.c_str()) : 0;
  if (pid_ < 0)
    fprintf(stderr, "server not started: %s\n", why.c_str());
  return pid_ > 0 && port_ > 0;
}

void ChildServer::Stop() {
  test_support::StopServer(pid_);
  // Forgets the id, so that a later Stop, such as the destructor's, does not pass on one the
  // system may have reused.
  pid_ = -1;
}

bool StartWebServer(ChildServer* server,
                    const std::string& root,
                    const std::string& work_folder) {
  const std::string users = work_folder + "/nginx.users";
  WriteFileBytes(users, "listener:{PLAIN}secret\n");
  return server->Start([&](int port) -> std::vector<std::string> {
    // Written inside the callback, as the port is part of the file. With "daemon off" nginx stays
    // in the started process instead of detaching from it; its logs, pid file and temporary
    // folders go under work_folder.
    std::ostringstream config;
    config << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
           << "pid " << work_folder << "/nginx.pid;\n"
           << "error_log " << work_folder << "/nginx-error.log;\n"
           << "events { worker_connections 64; }\n"
           << "http {\n  access_log off;\n";
    for (const char* kind :
         {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"}) {
      config << "  " << kind << "_temp_path " << work_folder << "/nginx-"
             << kind << ";\n";
    }
    config << "  types { audio/mpeg mp3; video/x-ms-asf asx; }\n"
           << "  default_type application/octet-stream;\n"
           << "  server {\n    listen 127.0.0.1:" << port << ";\n"
           << "    root " << root << ";\n"
           << "    location /private/ { auth_basic \"Qirvo\"; "
           << "auth_basic_user_file " << users << "; }\n"
           << "  }\n}\n";
    const std::string config_path = work_folder + "/nginx.conf";
    WriteFileBytes(config_path, config.str());
    return {"/usr/sbin/nginx",
            "-e",
            work_folder + "/nginx-error.log",
            "-p",
            work_folder,
            "-c",
            config_path};
  });
}

bool StartFtpServer(ChildServer* server,
                    const std::string& root,
                    const std::string& work_folder) {
  const std::string empty = work_folder + "/vsftpd-empty";
  // vsftpd needs secure_chroot_dir to name an existing folder; if it is there already, the failing
  // mkdir changes nothing.
  mkdir(empty.c_str(), 0755);
  return server->Start([&](int port) -> std::vector<std::string> {
    std::ostringstream config;
    // background=NO keeps vsftpd in the foreground, and connect_from_port_20=NO avoids a port that
    // needs privileges.
    config << "listen=YES\nlisten_ipv6=NO\nlisten_address=127.0.0.1\n"
           << "listen_port=" << port << "\n"
           << "anonymous_enable=YES\nno_anon_password=YES\nlocal_enable=NO\n"
           << "anon_root=" << root << "\n"
           << "write_enable=NO\nseccomp_sandbox=NO\n"
           << "secure_chroot_dir=" << empty << "\n"
           << "pasv_enable=YES\nport_enable=YES\nconnect_from_port_20=NO\n"
           << "background=NO\nxferlog_enable=NO\nuse_localtime=NO\n"
           << "allow_anon_ssl=NO\nssl_enable=NO\n";
    const std::string config_path = work_folder + "/vsftpd.conf";
    WriteFileBytes(config_path, config.str());
    chmod(config_path.c_str(), 0600);
    return {"/usr/sbin/vsftpd", config_path};
  });
}

bool StartSocksProxy(ChildServer* server,
                     const std::string& user,
                     const std::string& password) {
  return server->Start([&](int port) {
    std::vector<std::string> argv = {"/usr/bin/microsocks", "-i", "127.0.0.1",
                                     "-p", std::to_string(port)};
    // Without these options microsocks asks for no login; a password given without a user is
    // ignored.
    if (!user.empty())
      argv.insert(argv.end(), {"-u", user, "-P", password});
    return argv;
  });
}

bool StartHttpProxy(ChildServer* server, const std::string& work_folder) {
  return server->Start([&](int port) -> std::vector<std::string> {
    std::ostringstream config;
    config << "Port " << port << "\nListen 127.0.0.1\nTimeout 30\n"
           << "MaxClients 20\nAllow 127.0.0.1\nLogLevel Critical\n"
           << "DisableViaHeader Yes\n";
    const std::string config_path = work_folder + "/tinyproxy.conf";
    WriteFileBytes(config_path, config.str());
    // With -d tinyproxy stays in the foreground instead of turning into a daemon.
    return {"/usr/bin/tinyproxy", "-d", "-c", config_path};
  });
}

ScriptedPeer::ScriptedPeer(Handler handler, bool concurrent)
    : handler_(std::move(handler)), concurrent_(concurrent) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address = Loopback(0);
  bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  listen(listener_, 8);
  socklen_t length = sizeof(address);
  // Reads back the port the system chose for Loopback(0). The socket already listens, so clients
  // can connect as soon as the constructor returns.
  getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this]() { Run(); });
}

ScriptedPeer::~ScriptedPeer() {
  {
    // The lock is let go before the joins below, since Handle needs it to finish.
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
    for (int s : open_)
      shutdown(s, SHUT_RDWR);
  }
  shutdown(listener_, SHUT_RDWR);
  // Run is joined first, because it alone adds to connection_threads_. The listener is closed
  // last, so its number cannot be reused while Run still polls it.
  thread_.join();
  for (std::thread& connection : connection_threads_)
    connection.join();
  close(listener_);
}

// Checking stopping_ and adding to open_ under one lock leaves no gap: a socket is either refused
// here or found and shut down by the destructor.
bool ScriptedPeer::Handle(int s, int index) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (stopping_) {
      close(s);
      return false;
    }
    open_.insert(s);
  }
  // Called without the lock, or the destructor could not shut the socket down to wake the handler.
  handler_(s, index);
  {
    // Out of the set before the number can be reused.
    std::lock_guard<std::mutex> hold(lock_);
    open_.erase(s);
  }
  close(s);
  return true;
}

void ScriptedPeer::Run() {
  for (;;) {
    // Waits 50 ms at most, so stopping_ is looked at again even when no client comes.
    pollfd wait = {listener_, POLLIN, 0};
    const int ready = poll(&wait, 1, 50);
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (stopping_)
        return;
    }
    if (ready <= 0)
      continue;
    const int s = accept(listener_, nullptr, nullptr);
    if (s < 0)
      continue;
    // Handlers see 0, 1, 2 in order of acceptance, while connections() gives the number accepted.
    const int index = connections_++;
    if (concurrent_) {
      connection_threads_.emplace_back(
          [this, s, index]() { Handle(s, index); });
      continue;
    }
    // Without concurrent_, the next client waits in the listen queue until this handler returns.
    if (!Handle(s, index))
      return;
  }
}

std::string ReceiveUntil(int socket, const std::string& terminator) {
  std::string received;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(test_support::kNoHangMs);
  // Searches all that has arrived, so a terminator split over two reads is found. Bytes behind it
  // may be returned too, and after a close or the deadline it may be missing.
  while (received.find(terminator) == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd wait = {socket, POLLIN, 0};
    if (poll(&wait, 1, 50) <= 0)
      continue;
    char buffer[4096];
    const ssize_t n = recv(socket, buffer, sizeof(buffer), 0);
    if (n <= 0)
      break;
    received.append(buffer, static_cast<size_t>(n));
  }
  return received;
}

void SendText(int socket, const std::string& text) {
  // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE, which
  // would end the test program.
  send(socket, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace net_test
