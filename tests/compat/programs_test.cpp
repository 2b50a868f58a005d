// Existing programs, built as their users would build them: the library is
// installed into a prefix inside the build tree, then old-style programs
// are built with the installed vekcc and with pkg-config (and a CMake
// project with vek::compat), run on the headless backend with scripted keys
// and clicks, and the pictures they leave are checked. Also: graphics.h
// and the other headers compile cleanly under every C and C++ standard.
// Depends on the build tree, a shell, gcc and g++, pkg-config, cmake and
// libpng (to read the pictures).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The four directories come from the build as macros. They are pasted unquoted into shell
// commands, so a path with a space or a shell metacharacter would be split or misread.
const std::string kBuild = VEK_BUILD_DIR;
const std::string kPrograms = VEK_PROGRAMS_DIR;
const std::string kPrefix = VEK_PREFIX_DIR;
const std::string kWork = VEK_WORK_DIR;
// The sanitizers' flags when the library was built with them: a program
// linked with it needs them too.
const std::string kSanitize = VEK_SANITIZE_FLAGS;

// The status is the exit code of the shell command, or -1 when the pipe could not be opened or the
// shell itself was ended by a signal.
struct Result {
  int status;
  std::string output;  // stdout and stderr together
};

Result Shell(const std::string& command) {
  Result r{-1, ""};
  // The parentheses make the redirection cover the whole command list. In "a && b 2>&1" only b
  // would have its errors captured, and the tests look for compiler messages in the output.
  FILE* pipe = popen(("(" + command + ") 2>&1").c_str(), "r");
  if (pipe == nullptr) return r;
  char buffer[4096];
  // Reads to the end before pclose, so that a command with much output neither blocks on a full
  // pipe nor loses its tail. The count n is passed because fread adds no terminating zero.
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) r.output.append(buffer, n);
  const int status = pclose(pipe);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// Returns command text, not flags: callers put it inside $( ), so pkg-config runs in the shell
// that compiles. The variable is set for that one command only.
std::string Pkg() {
  return "PKG_CONFIG_PATH=" + kPrefix + "/lib/pkgconfig pkg-config --cflags --libs vek-compat";
}

// Runs a built program headless with a script, recording its last picture.
Result RunProgram(const std::string& program, const std::string& script, const std::string& png) {
  // The old picture is removed first, so a run that records nothing cannot pass on the last run's
  // file. The script is in single quotes because its steps are separated by semicolons; it must
  // hold no single quote itself. A program still waiting for input after 60 seconds is ended, and
  // timeout then returns 124.
  return Shell("cd " + kWork + " && rm -f " + png + " && VEK_BACKEND=headless VEK_RECORD=" + png +
               " VEK_SCRIPT='" + script + "' timeout 60 ./" + program);
}

// Pixels are stored row by row from the top, three bytes each with no padding. In a picture 640
// wide, at(50, 50) starts at byte (50 * 640 + 50) * 3 = 96150. Coordinates are not checked, so
// callers must stay inside width and height.
struct Picture {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  unsigned at(int x, int y) const {
    const unsigned char* p = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
    return (p[0] << 16) | (p[1] << 8) | p[2];  // 0xRRGGBB
  }
};

// Uses libpng's simplified reader, which converts whatever the file holds to 8-bit RGB. Returns
// false when the file cannot be opened or decoded; the size may already be set by then, so use the
// picture only after true.
bool ReadPng(const std::string& path, Picture* out) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  // The format must be chosen before PNG_IMAGE_SIZE, which works out the buffer size from it.
  image.format = PNG_FORMAT_RGB;
  out->width = static_cast<int>(image.width);
  out->height = static_cast<int>(image.height);
  out->rgb.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 means tightly packed rows, which is the layout Picture::at counts on.
  return png_image_finish_read(&image, nullptr, out->rgb.data(), 0, nullptr) != 0;
}

class Programs : public ::testing::Test {
 protected:
  // GoogleTest calls this once before the first test of the suite, so the tests of one process
  // share a single install.
  static void SetUpTestSuite() {
    // The directory has to exist before the shell opens install.log in it. Normal output goes to
    // the log, which leaves the error output in made.output for the message below.
    Result made = Shell("mkdir -p " + kWork + " && cmake --install " + kBuild + " --prefix " +
                        kPrefix + " > " + kWork + "/install.log");
    installed_ = made.status == 0;
    if (!installed_) std::fprintf(stderr, "install failed: %s\n", made.output.c_str());
  }
  // A fatal failure in SetUp keeps the test body from running, so a failed install is reported as
  // such by each test.
  void SetUp() override { ASSERT_TRUE(installed_) << "the library could not be installed"; }

  // Runs in the work directory, so a relative name after -o lands where RunProgram looks for the
  // program.
  static Result Vekcc(const std::string& args) {
    return Shell("cd " + kWork + " && " + kPrefix + "/bin/vekcc " + kSanitize + " " + args);
  }
  static inline bool installed_ = false;
};

TEST_F(Programs, OldStyleCWithTheMouseServiceBuiltWithVekcc) {
  // The user's file is compiled as it is or from a corrected copy; it is
  // never changed.
  ASSERT_EQ(Shell("cp " + kPrograms + "/mouse_int86.c " + kWork).status, 0);
  const Result built = Vekcc("mouse_int86.c -o mouse_int86");
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_EQ(Shell("cmp " + kPrograms + "/mouse_int86.c " + kWork + "/mouse_int86.c").status, 0);

  // The program waits for the button to be let go before it counts again, so each press needs its
  // own release in the script to make exactly two clicks.
  const Result run = RunProgram("mouse_int86",
                                "ready; down 50 50; ready; up 50 50; ready; "
                                "down 200 150; ready; up 200 150",
                                "mouse_int86.png");
  ASSERT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "clicks 2\n");
  Picture p;
  ASSERT_TRUE(ReadPng(kWork + "/mouse_int86.png", &p));
  EXPECT_EQ(p.width, 640);  // VGA, VGAHI
  EXPECT_EQ(p.at(50, 50), 0x800000u) << "a red square at the first click";
  EXPECT_EQ(p.at(200, 150), 0x800000u);
  // Each mark reaches 5 pixels from its click, here x 195 to 205, and the frame ends at y 100, so
  // this point must still be background.
  EXPECT_EQ(p.at(100, 150), 0u);
  EXPECT_EQ(p.at(10, 50), 0xFFFF00u) << "the yellow frame";
}

TEST_F(Programs, OldStyleCxxWithConioDosBiosAndHeldKeysBuiltWithVekcc) {
  const Result built = Vekcc(kPrograms + "/keys_held.cpp -o keys_held");
  ASSERT_EQ(built.status, 0) << built.output;
  // The press of Right also leaves a key in the queue. The program takes it with getch before it
  // calls bioskey, so q and Up have to follow in this order.
  const Result run = RunProgram("keys_held",
                                "ready; down Right; ready; up Right; key q; key Up; "
                                "key Escape",
                                "keys_held.png");
  ASSERT_EQ(run.status, 0) << run.output;
  // Up has character 0 and scan code 72, so bioskey gives 72 * 256 = 18432, printed in hexadecimal
  // as 4800.
  EXPECT_EQ(run.output, "held\nreleased\nkeys 4800\n");
  Picture p;
  ASSERT_TRUE(ReadPng(kWork + "/keys_held.png", &p));
  // Box n covers x from 10 + 50n to 50 + 50n, so the four points at x 30, 80, 130 and 180 each
  // fall inside one box.
  EXPECT_EQ(p.at(30, 30), 0x008000u) << "Right seen held";
  EXPECT_EQ(p.at(80, 30), 0x000080u) << "then released";
  EXPECT_EQ(p.at(130, 30), 0xFFFF00u) << "q with its scan code";
  EXPECT_EQ(p.at(180, 30), 0xFFFFFFu) << "Up by its scan code";
}

TEST_F(Programs, CWrittenInACxxFileWithoutIncludesBuiltWithVekcc) {
  const Result built = Vekcc(kPrograms + "/c_in_cpp.cpp -o c_in_cpp");
  ASSERT_EQ(built.status, 0) << built.output;
  // The program relies on C rules that C++ rejects, such as the repeated global and the number
  // assigned to an enum, so vekcc must report that it took the file as C.
  EXPECT_NE(built.output.find("compiled as C"), std::string::npos) << built.output;
  const Result run = RunProgram("c_in_cpp", "key Enter", "c_in_cpp.png");
  ASSERT_EQ(run.status, 0) << run.output;
  Picture p;
  ASSERT_TRUE(ReadPng(kWork + "/c_in_cpp.png", &p));
  // With centre 50, 50 and radius 30, this is the rightmost point of the outline.
  EXPECT_EQ(p.at(80, 50), 0x80FF80u) << "the circle, light green: the enum counted as in C";
}

// The two old-style examples of the examples folder, as their comments say
// to build them.
TEST_F(Programs, TheOldStyleExamplesBuildAndRun) {
  const Result c = Vekcc(std::string(VEK_EXAMPLES_DIR) + "/old_style_c.c -o old_style_c");
  ASSERT_EQ(c.status, 0) << c.output;
  EXPECT_EQ(c.output, "") << "no warning about the program's own habits";
  const Result painted = RunProgram("old_style_c",
                                    "ready; down 50 50; ready; move 100 75; ready; "
                                    "move 150 100; ready; up 150 100; ready; key Escape",
                                    "old_style_c.png");
  ASSERT_EQ(painted.status, 0) << painted.output;
  Picture p;
  ASSERT_TRUE(ReadPng(kWork + "/old_style_c.png", &p));
  // The midpoint of the straight line from 50, 50 to 150, 100; the point 100, 100 checked below
  // lies off that line.
  EXPECT_EQ(p.at(100, 75), 0xFFFF00u) << "the stroke, in yellow";
  EXPECT_EQ(p.at(150, 100), 0xFFFF00u);
  EXPECT_EQ(p.at(100, 100), 0u);

  const Result cpp = Vekcc(std::string(VEK_EXAMPLES_DIR) + "/old_style_cpp.cpp -o old_style_cpp");
  ASSERT_EQ(cpp.status, 0) << cpp.output;
  const Result game =
      RunProgram("old_style_cpp", "ready; click 200 150; ready; key Escape", "game.png");
  ASSERT_EQ(game.status, 0) << game.output;
  EXPECT_EQ(game.output, "Score: 1\n") << "the click on the box counted";
}

TEST_F(Programs, PaletteCallsFromCBuiltWithPkgConfig) {
  // The pkg-config flags follow the source because the linker resolves libraries in order. The
  // rpath lets the program find the installed library at run time without an environment variable.
  const Result built =
      Shell("cd " + kWork + " && gcc -std=c99 -Wall -Wextra -Werror " + kSanitize + " " +
            kPrograms + "/palette.c -o palette $(" + Pkg() + ") -Wl,-rpath," + kPrefix + "/lib");
  ASSERT_EQ(built.status, 0) << built.output;
  const Result run = RunProgram("palette", "key Enter", "palette.png");
  ASSERT_EQ(run.status, 0) << run.output;
  // Entry 1 still reads 1 after setrgbpalette: that call changes the colour shown, not the number
  // getpalette returns. setpalette does change the number, to 63, and the default palette brings
  // back 2.
  EXPECT_EQ(run.output, "size 16 entry2 63 entry1 1\nentry2 2 of 16\n");
  Picture p;
  ASSERT_TRUE(ReadPng(kWork + "/palette.png", &p));
  // 200, 100 and 50 are C8, 64 and 32 in hexadecimal. Bar n covers x from 10 + 40n to 40 + 40n, so
  // x 20, 60 and 100 hit bars 0, 1 and 2.
  EXPECT_EQ(p.at(20, 20), 0xC86432u) << "entry 1 after setrgbpalette(1, 200, 100, 50)";
  EXPECT_EQ(p.at(60, 20), 0xFFFFFFu) << "entry 2 after setpalette(2, EGA_WHITE)";
  EXPECT_EQ(p.at(100, 20), 0x000080u) << "entry 1 back to the default blue";
}

TEST_F(Programs, TextAtSizeTwentyFromCxxBuiltWithPkgConfig) {
  const Result built = Shell("cd " + kWork + " && g++ -std=c++17 -Wall -Wextra -Werror " +
                             kSanitize + " " + kPrograms + "/text_size.cpp -o text_size $(" +
                             Pkg() + ") -Wl,-rpath," + kPrefix + "/lib");
  ASSERT_EQ(built.status, 0) << built.output;
  const Result run = RunProgram("text_size", "key Enter", "text_size.png");
  ASSERT_EQ(run.status, 0) << run.output;
  int size = 0, ten = 0, twenty = 0;
  // The output must begin with "size", so any message printed ahead of the report fails here too.
  ASSERT_EQ(std::sscanf(run.output.c_str(), "size %d heights %d %d", &size, &ten, &twenty), 3)
      << run.output;
  EXPECT_EQ(size, 20);
  EXPECT_EQ(twenty, 2 * ten);
  Picture p;
  ASSERT_TRUE(ReadPng(kWork + "/text_size.png", &p));
  int top = -1, bottom = -1;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Only pure white counts. Rows are visited from the top, so the first hit fixes top and the
      // latest one moves bottom.
      if (p.at(x, y) != 0xFFFFFFu) continue;
      if (top < 0) top = y;
      bottom = y;
    }
  }
  // Without this check an empty picture would leave both at -1 and give a height of 1.
  ASSERT_GE(top, 0) << "no text drawn";
  EXPECT_GT(bottom - top + 1, ten) << "the letter is taller than a whole line at size 10";
  EXPECT_LE(bottom - top + 1, twenty);
}

TEST_F(Programs, TheCMakeComponentGivesTheCompatibilityHeaders) {
  // Writes a small project, then configures and builds it against the installed prefix. The result
  // is that of the last step reached.
  auto configure = [](const std::string& name, const std::string& body) {
    const std::string project = kWork + "/" + name;
    // Starting from an empty directory keeps CMake from reusing cached answers of an earlier run.
    Shell("rm -rf " + project + " && mkdir -p " + project);
    std::ofstream(project + "/CMakeLists.txt")
        << "cmake_minimum_required(VERSION 3.20)\nproject(old C CXX)\n"
        << body;
    return Shell("cmake -S " + project + " -B " + project + "/build -DCMAKE_PREFIX_PATH=" +
                 kPrefix + " > /dev/null && cmake --build " + project + "/build");
  };
  std::ofstream(kWork + "/plain.cpp")
      << "#include <winvek.h>\nint main() { return getmaxcolor(); }\n";
  // A probe with the plain package comes first. If that does not build, the cause is not the
  // compat component, and the test is skipped instead of failed.
  const Result plain = configure("cmake_plain",
                                 "find_package(vek REQUIRED)\n"
                                 "add_executable(plain " +
                                     kWork +
                                     "/plain.cpp)\n"
                                     "target_link_options(plain PRIVATE " +
                                     kSanitize +
                                     ")\n"
                                     "target_link_libraries(plain PRIVATE vek::vek)\n");
  if (plain.status != 0) {
    GTEST_SKIP() << "the installed vek package does not load by itself:\n" << plain.output;
  }
  const Result built = configure("cmake_compat",
                                 "find_package(vek REQUIRED COMPONENTS compat)\n"
                                 "add_executable(palette " +
                                     kPrograms +
                                     "/palette.c)\n"
                                     "target_compile_options(palette PRIVATE " +
                                     kSanitize +
                                     ")\n"
                                     "target_link_options(palette PRIVATE " +
                                     kSanitize +
                                     ")\n"
                                     "target_link_libraries(palette PRIVATE vek::compat)\n");
  // Only the build is checked here; the program's behaviour is covered by the pkg-config test of
  // the same source.
  ASSERT_EQ(built.status, 0) << built.output;
}

TEST_F(Programs, VekccExplainsItselfAndRefusesNothingToDo) {
  const Result help = Vekcc("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.output.find("Usage: vekcc"), std::string::npos);
  const Result none = Vekcc("");
  EXPECT_EQ(none.status, 2);
  // The doubled backslash reaches the shell as \n, which printf turns into the line end. The
  // undeclared name is an error in C, and the message must name the user's own file.
  const Result broken = Shell("cd " + kWork +
                              " && printf 'int main() { return nothing; }\\n' > "
                              "broken.c && " +
                              kPrefix + "/bin/vekcc broken.c -o broken");
  EXPECT_NE(broken.status, 0);
  EXPECT_NE(broken.output.find("broken.c"), std::string::npos) << broken.output;
}

// A page needs emscripten and the browser build: without either, vekcc
// --web says what to install rather than fail in the compiler.
TEST_F(Programs, VekccWebSaysWhatIsMissing) {
  const Result no_compiler = Shell("cd " + kWork + " && CXX=/nonexistent/em++ " + kPrefix +
                                   "/bin/vekcc --web " + kPrograms + "/mouse_int86.c -o m.html");
  EXPECT_EQ(no_compiler.status, 2);
  EXPECT_NE(no_compiler.output.find("apt-get install emscripten"), std::string::npos)
      << no_compiler.output;
  // This prefix holds the desktop build only.
  const Result no_library = Shell("cd " + kWork + " && CXX=true " + kPrefix +
                                  "/bin/vekcc --web " + kPrograms + "/mouse_int86.c -o m.html");
  // The command true succeeds whatever its arguments, so it passes for a compiler and vekcc gets
  // as far as looking for the library.
  EXPECT_EQ(no_library.status, 2);
  EXPECT_NE(no_library.output.find("browser build of VEK is missing"), std::string::npos)
      << no_library.output;
}

// Every name of the headers under every standard, with every warning an
// error: the headers add no warning of their own. Built and linked.
TEST_F(Programs, HeadersCompileCleanlyUnderEveryStandard) {
  const std::string every = std::string(VEK_EVERY_NAME);
  // The headers are given with -I, not -isystem, because the compilers hide warnings from system
  // headers.
  const std::string flags = "-Wall -Wextra -Werror -I" + kPrefix + "/include/vek-compat -I" +
                            kPrefix + "/include " + kSanitize;
  const std::string libs = "-L" + kPrefix + "/lib -Wl,-rpath," + kPrefix + "/lib -lvek -pthread";
  struct Standard {
    const char* compiler;
    const char* language;
    const char* std;
  };
  const Standard standards[] = {
      {"gcc", "c", "c89"},     {"gcc", "c", "c99"},     {"gcc", "c", "c11"},
      {"gcc", "c", "c17"},     {"g++", "c++", "c++98"}, {"g++", "c++", "c++03"},
      {"g++", "c++", "c++11"}, {"g++", "c++", "c++14"}, {"g++", "c++", "c++17"},
      {"g++", "c++", "c++20"},
  };
  for (const Standard& s : standards) {
    // Ten standards, each with and without -pedantic, less the one case skipped below, make 19
    // builds.
    for (const char* extra : {"", "-pedantic"}) {
      // C90 calls an empty macro argument undefined, and closegraph() and
      // showerrorbox() are macros in C: under -pedantic that is its warning.
      if (std::string(s.std) == "c89" && *extra != '\0') continue;
      // Both passes of a standard write the same file, so the second replaces the first.
      const std::string out = kWork + "/every_" + s.std;
      const Result r =
          Shell(std::string(s.compiler) + " -std=" + s.std + " " + extra + " " + flags + " -x " +
                s.language + " " + every + " -x none " + libs + " -o " + out);
      EXPECT_EQ(r.status, 0) << s.std << " " << extra << "\n" << r.output;
      // Checked apart from the status, since a linker message, for one, can appear although the
      // build succeeds.
      EXPECT_EQ(r.output, "") << s.std << " " << extra;
    }
  }
}

}  // namespace
