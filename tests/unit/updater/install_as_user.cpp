// Runs one installation (meant to run under an unprivileged user id) with a stand-in for the
// administrator prompt that records what it was asked and answers as told.
//
//   updater_install_as_user INSTALL_LOCATION PACKAGE_FILE accept|refuse RECORD_FILE
//
// Prints "ok" or "error <message>".
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "updater/install.h"

namespace fs = std::filesystem;

namespace {

class RecordingElevation final : public mv::updater::Elevation {
 public:
  RecordingElevation(bool accept, fs::path record) : accept_(accept), record_(std::move(record)) {}
  mv::Status replaceAsAdministrator(const fs::path& extracted, const fs::path& installLocation) override {
    std::ofstream out(record_);
    out << "extracted=" << extracted.string() << "\n";
    out << "install=" << installLocation.string() << "\n";
    for (const auto& entry : fs::recursive_directory_iterator(extracted))
      out << "member=" << entry.path().lexically_relative(extracted).string() << "\n";
    if (!accept_) return mv::fail("the user cancelled");
    return {};
  }

 private:
  bool accept_;
  fs::path record_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: updater_install_as_user INSTALL_LOCATION PACKAGE_FILE accept|refuse RECORD_FILE\n";
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  const std::string bytes = content.str();
  RecordingElevation elevation(std::string(argv[3]) == "accept", argv[4]);
  auto result = mv::updater::installPackageAt(
      argv[1], std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), elevation);
  if (result) std::cout << "ok\n";
  else std::cout << "error " << result.error().message << "\n";
  return 0;
}
