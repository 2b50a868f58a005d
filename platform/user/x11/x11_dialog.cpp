// The X11 backend's own file and list dialogs, for desktops without zenity
// or kdialog: a path field with OK and Cancel, and a list with OK and
// Cancel. Made like the message box: a connection of its own, no owner
// window, modal for its caller. Paths are UTF-8 as the file system spells
// them. Depends on Xlib and the other files of platform/user/x11.
//
// Sections: 1 the frame both share  2 the file dialog  3 the list dialog
#include <X11/keysym.h>
#include <dirent.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/user/x11/x11_dialog_frame.h"

namespace platform::x11 {
namespace {

using dialog::FileFilter;
using dialog::FileMode;
using dialog::FileRequest;
using dialog::Outcome;

constexpr std::uint32_t kField = 0xFFFFFF, kSelect = 0x0A246A, kWarn = 0xB00000;
constexpr int kGap = 8;

// The font draws Windows-1252; what it cannot show becomes '?'.
std::string Shown(std::u32string_view text) {
  std::string out;
  for (char32_t c : text) out += static_cast<char>(UnicodeToCp1252(c).value_or('?'));
  return out;
}
std::string Shown(const std::string& utf8) {
  return Shown(DecodeUtf8(utf8));
}

// ===== 1. The frame both dialogs share =====================================================

class DialogFrame {
 public:
  // The size is set by the dialog (width_, height_) before run().
  explicit DialogFrame(Connection& c) : c_(c), dpy_(c.dpy), font_(c.dpy) {}
  virtual ~DialogFrame() {
    CloseDialogWindow(c_, win_, gc_);
  }
  DialogFrame(const DialogFrame&) = delete;
  DialogFrame& operator=(const DialogFrame&) = delete;

  // Until chosen, cancelled, the server gone, or `cancel_fd` readable.
  Outcome run(const std::string& title, int cancel_fd) {
    const int top = height_ - kMargin - kButtonH;
    cancel_ = RECT{width_ - kMargin - kButtonW, top, width_ - kMargin, top + kButtonH};
    ok_ = RECT{cancel_.left - kGap - kButtonW, top, cancel_.left - kGap, top + kButtonH};
    create(title);
    while (!ended_ && !c_.dead) {
      while (!ended_ && !c_.dead && XPending(dpy_) > 0) {
        XEvent ev;
        XNextEvent(dpy_, &ev);
        handle(ev);
      }
      if (ended_ || c_.dead) break;
      pollfd fds[2] = {{ConnectionNumber(dpy_), POLLIN, 0}, {cancel_fd, POLLIN, 0}};
      ::poll(fds, 2, -1);
      if (fds[1].revents != 0) return Outcome::kCancelled;
    }
    return ended_ ? outcome_ : Outcome::kCancelled;
  }

 protected:
  virtual void paint_body() = 0;
  virtual void key(KeySym keysym, unsigned state, char32_t typed) = 0;
  virtual void click(int x, int y, bool double_click) {}
  virtual void accept() = 0;  // OK, Enter

  void finish(Outcome outcome) {
    ended_ = true;
    outcome_ = outcome;
  }
  void fill(std::uint32_t rgb, int x, int y, int w, int h) {
    FillBox(c_, win_, gc_, rgb, x, y, w, h);
  }
  void text(std::uint32_t rgb, int x, int top, const std::string& cp1252) {
    XSetForeground(dpy_, gc_, c_.Pixel(rgb));
    font_.draw(win_, gc_, x, top + font_.ascent(), cp1252);
  }
  // A sunken white box (the field, the list).
  void sunken(const RECT& r) {
    fill(kShadow, r.left, r.top, r.right - r.left, r.bottom - r.top);
    fill(kLight, r.left + 1, r.top + 1, r.right - r.left - 1, r.bottom - r.top - 1);
    fill(kField, r.left + 1, r.top + 1, r.right - r.left - 2, r.bottom - r.top - 2);
  }
  void paint() {
    fill(kFace, 0, 0, width_, height_);
    paint_body();
    DrawButton(c_, win_, gc_, font_, ok_, "OK", pressed_ == 0);
    DrawButton(c_, win_, gc_, font_, cancel_, "Cancel", pressed_ == 1);
    XFlush(dpy_);
  }
  static bool inside(const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  }

  Connection& c_;
  Display* dpy_;
  TextFont font_;
  int width_ = 0, height_ = 0;
  Window win_ = 0;
  GC gc_ = nullptr;

 private:
  void create(const std::string& title) {
    win_ = OpenDialogWindow(c_, width_, height_, DecodeUtf8(title));
    gc_ = XCreateGC(dpy_, win_, 0, nullptr);
  }

  void handle(XEvent& ev) {
    if (ev.xany.window != win_) return;
    switch (ev.type) {
      case Expose:
        if (ev.xexpose.count == 0) paint();
        break;
      case KeyPress: {
        char buffer[16];
        KeySym keysym = NoSymbol;
        XLookupString(&ev.xkey, buffer, sizeof buffer, &keysym, nullptr);
        if (keysym == XK_Escape) {
          finish(Outcome::kCancelled);
        } else if (keysym == XK_Return || keysym == XK_KP_Enter) {
          accept();
        } else {
          key(keysym, ev.xkey.state, KeysymToUnicode(keysym));
        }
        if (!ended_) paint();
        break;
      }
      case ButtonPress:
        if (ev.xbutton.button != Button1) break;
        pressed_ = inside(ok_, ev.xbutton.x, ev.xbutton.y)       ? 0
                   : inside(cancel_, ev.xbutton.x, ev.xbutton.y) ? 1
                                                                 : -1;
        if (pressed_ < 0) {
          const bool twice = ev.xbutton.time - last_click_ < 400;
          last_click_ = ev.xbutton.time;
          click(ev.xbutton.x, ev.xbutton.y, twice);
        }
        if (!ended_) paint();
        break;
      case ButtonRelease: {
        if (ev.xbutton.button != Button1 || pressed_ < 0) break;
        const RECT& r = pressed_ == 0 ? ok_ : cancel_;
        const bool on = inside(r, ev.xbutton.x, ev.xbutton.y);
        const int which = pressed_;
        pressed_ = -1;
        if (on && which == 0) accept();
        if (on && which == 1) finish(Outcome::kCancelled);
        if (!ended_) paint();
        break;
      }
      case ClientMessage:
        if (ev.xclient.message_type == c_.atoms.wm_protocols &&
            static_cast<Atom>(ev.xclient.data.l[0]) == c_.atoms.wm_delete_window) {
          finish(Outcome::kCancelled);
        }
        break;
      case DestroyNotify:
        win_ = 0;  // destroyed by someone else
        finish(Outcome::kCancelled);
        break;
      default:
        break;
    }
  }

  RECT ok_{}, cancel_{};
  int pressed_ = -1;  // 0 OK, 1 Cancel, while the button is held
  Time last_click_ = 0;
  bool ended_ = false;
  Outcome outcome_ = Outcome::kCancelled;
};

// ===== 2. The file dialog ==================================================================

// One entry of the folder shown: ".." (the folder above), a folder, or a
// file that one of the request's patterns matches.
struct FolderEntry {
  std::string name;  // UTF-8 as the file system spells it
  bool folder;
};

bool Matches(const std::string& name, const std::vector<FileFilter>& filters) {
  if (filters.empty()) return true;
  for (const FileFilter& f : filters) {
    for (const std::string& pattern : f.patterns) {
      if (::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return true;
    }
  }
  return false;
}

// The entries of `folder` (ending in '/'): ".." unless it is the root, then
// its folders, then the files the filters let through, each group sorted.
// Hidden entries (a leading dot) are left out; an unreadable folder shows
// only "..".
std::vector<FolderEntry> ReadFolder(const std::string& folder,
                                    const std::vector<FileFilter>& filters) {
  std::vector<FolderEntry> folders, files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(dir)) {
      const std::string name = e->d_name;
      if (name.empty() || name[0] == '.') continue;
      struct stat st {};
      if (::stat((folder + name).c_str(), &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        folders.push_back({name, true});
      } else if (Matches(name, filters)) {
        files.push_back({name, false});
      }
    }
    ::closedir(dir);
  }
  const auto by_name = [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; };
  std::sort(folders.begin(), folders.end(), by_name);
  std::sort(files.begin(), files.end(), by_name);
  std::vector<FolderEntry> entries;
  if (folder != "/") entries.push_back({"..", true});
  entries.insert(entries.end(), folders.begin(), folders.end());
  entries.insert(entries.end(), files.begin(), files.end());
  return entries;
}

// "/a/b/" gives "/a/"; the root stays.
std::string FolderAbove(const std::string& folder) {
  if (folder.size() <= 1) return "/";
  return folder.substr(0, folder.rfind('/', folder.size() - 2) + 1);
}

// A path field (the working folder at first, selected, so that typing
// replaces it and End keeps it), the list of the typed folder's entries,
// the filters as a reminder, and a line that says why OK did not close the
// dialog. Up and Down walk the list (a file's name goes into the field),
// Enter or a double click opens a folder or takes the file, Tab completes
// the typed name from the folder's entries.
class FileDialog : public DialogFrame {
 public:
  static constexpr int kRowsShown = 8;
  FileDialog(Connection& c, const FileRequest& request, std::string* path)
      : DialogFrame(c), request_(request), path_(path) {
    line_ = font_.height() + 6;
    row_ = font_.height() + 4;
    width_ = 520;
    field_ = RECT{kMargin, kMargin + line_, width_ - kMargin, kMargin + 2 * line_ + 2};
    list_ = RECT{kMargin, field_.bottom + kGap, width_ - kMargin,
                 field_.bottom + kGap + kRowsShown * row_ + 4};
    height_ = list_.bottom + kGap + 2 * line_ + kGap + kButtonH + kMargin;
    for (const FileFilter& f : request.filters) {
      types_ += (types_.empty() ? "Files of type: " : "; ") + f.description;
    }
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) != nullptr) {
      folder_ = cwd;
      if (folder_ != "/") folder_ += '/';
    }
    text_ = DecodeUtf8(folder_);
    cursor_ = text_.size();
    all_selected_ = true;
    refresh();
  }

 protected:
  void paint_body() override {
    text(kText, kMargin, kMargin + 3,
         request_.mode == FileMode::Save ? "Save as (file name):" : "Open (file name):");
    sunken(field_);
    const int inner = field_.right - field_.left - 8;
    // Scrolled so that the cursor stays in view.
    first_ = std::min(first_, cursor_);
    while (first_ < cursor_ && font_.width(Shown(std::u32string_view(text_).substr(
                                   first_, cursor_ - first_))) > inner) {
      ++first_;
    }
    std::u32string_view visible = std::u32string_view(text_).substr(first_);
    std::size_t fits = visible.size();
    while (fits > 0 && font_.width(Shown(visible.substr(0, fits))) > inner) --fits;
    const std::string shown = Shown(visible.substr(0, fits));
    const int tx = field_.left + 4, ty = field_.top + 3;
    if (all_selected_ && !shown.empty()) {
      fill(kSelect, tx, ty, font_.width(shown), font_.height());
      text(kLight, tx, ty, shown);
    } else {
      text(kText, tx, ty, shown);
      const int cx = tx + font_.width(Shown(visible.substr(0, cursor_ - first_)));
      fill(kText, cx, ty, 1, font_.height());
    }
    paint_list();
    text(kText, kMargin, list_.bottom + kGap, Shown(types_));
    text(kWarn, kMargin, list_.bottom + kGap + line_, Shown(problem_));
  }

  void key(KeySym keysym, unsigned state, char32_t typed) override {
    if (keysym == XK_Up || keysym == XK_KP_Up || keysym == XK_Down || keysym == XK_KP_Down) {
      const int last = static_cast<int>(entries_.size()) - 1;
      const bool down = keysym == XK_Down || keysym == XK_KP_Down;
      if (last >= 0) select(selected_ < 0 ? (down ? 0 : last)
                                          : std::clamp(selected_ + (down ? 1 : -1), 0, last));
      return;
    }
    if (keysym == XK_Tab) {
      complete();
      return;
    }
    edit(keysym, state, typed);
    selected_ = -1;
    refresh();
  }

  void click(int x, int y, bool double_click) override {
    if (inside(list_, x, y)) {
      const int index = top_ + (y - list_.top - 2) / row_;
      if (index < 0 || index >= static_cast<int>(entries_.size())) return;
      const bool again = index == selected_;
      select(index);
      if (again && double_click) accept();
      return;
    }
    if (!inside(field_, x, y)) return;
    all_selected_ = false;
    // The character boundary nearest to the click.
    std::size_t at = first_;
    const int tx = field_.left + 4;
    while (at < text_.size() &&
           tx + font_.width(Shown(std::u32string_view(text_).substr(first_, at + 1 - first_))) <=
               x) {
      ++at;
    }
    cursor_ = at;
  }

  // A folder chosen in the list, or typed, is opened; otherwise the checks
  // the platform's dialog makes before it closes.
  void accept() override {
    all_selected_ = false;
    if (selected_ >= 0 && entries_[selected_].folder) {
      const std::string& name = entries_[selected_].name;
      open_folder(name == ".." ? FolderAbove(shown_) : shown_ + name + "/");
      return;
    }
    std::string path = EncodeUtf8(text_);
    if (path.empty()) {
      problem_ = "Type a file name.";
      return;
    }
    if (path[0] != '/') path = folder_ + path;
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
      open_folder(path.back() == '/' ? path : path + "/");
      return;
    }
    check_and_finish(path, exists, st);
  }

 private:
  // The typed text as a path: a relative one is taken in the working folder.
  std::string typed_path() const {
    const std::string path = EncodeUtf8(text_);
    return !path.empty() && path[0] == '/' ? path : folder_ + path;
  }

  // Shows the entries of the folder the typed path is in, when that changed.
  void refresh() {
    const std::string path = typed_path();
    const std::string folder = path.substr(0, path.rfind('/') + 1);
    if (folder == shown_) return;
    shown_ = folder;
    entries_ = ReadFolder(folder, request_.filters);
    selected_ = -1;
    top_ = 0;
  }

  void open_folder(const std::string& folder) {
    text_ = DecodeUtf8(folder);
    cursor_ = text_.size();
    problem_.clear();
    confirming_ = false;
    selected_ = -1;
    refresh();
  }

  // Selects a row; a file's path goes into the field (same folder, so the
  // list stays as it is).
  void select(int index) {
    selected_ = index;
    confirming_ = false;
    problem_.clear();
    if (!entries_[index].folder) {
      text_ = DecodeUtf8(shown_ + entries_[index].name);
      cursor_ = text_.size();
      all_selected_ = false;
    }
    const int rows = (list_.bottom - list_.top - 4) / row_;
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + rows) top_ = selected_ - rows + 1;
  }

  // Tab: the typed name's one completion among the folder's entries (a
  // folder gets its slash), or the longest start that all of them share.
  void complete() {
    const std::string typed = EncodeUtf8(text_);
    const std::string path = typed_path();
    const std::size_t cut = path.rfind('/') + 1;
    const std::string stem = path.substr(cut);
    std::vector<const FolderEntry*> found;
    const std::vector<FolderEntry> entries = ReadFolder(path.substr(0, cut), request_.filters);
    for (const FolderEntry& e : entries) {
      if (e.name != ".." && e.name.compare(0, stem.size(), stem) == 0) found.push_back(&e);
    }
    if (found.empty()) return;
    std::string common = found[0]->name;
    for (const FolderEntry* e : found) {
      std::size_t n = 0;
      while (n < common.size() && n < e->name.size() && common[n] == e->name[n]) ++n;
      common.resize(n);
    }
    if (found.size() == 1 && found[0]->folder) common += '/';
    const std::string before = typed.substr(0, typed.size() - stem.size());
    text_ = DecodeUtf8(before + common);
    cursor_ = text_.size();
    all_selected_ = false;
    problem_.clear();
    selected_ = -1;
    refresh();
  }

  void paint_list() {
    sunken(list_);
    const int rows = (list_.bottom - list_.top - 4) / row_;
    for (int i = 0; i < rows && top_ + i < static_cast<int>(entries_.size()); ++i) {
      const int index = top_ + i, y = list_.top + 2 + i * row_;
      const FolderEntry& e = entries_[index];
      const bool on = index == selected_;
      if (on) fill(kSelect, list_.left + 2, y, list_.right - list_.left - 4, row_);
      text(on ? kLight : kText, list_.left + 6, y + 2, Shown(e.folder ? e.name + "/" : e.name));
    }
  }

  void edit(KeySym keysym, unsigned state, char32_t typed) {
    const bool ctrl = (state & ControlMask) != 0;
    const bool replace = all_selected_;
    all_selected_ = false;
    confirming_ = false;
    if (ctrl && (keysym == XK_a || keysym == XK_A)) {
      all_selected_ = true;
    } else if (ctrl && (keysym == XK_u || keysym == XK_U)) {
      text_.clear();
      cursor_ = 0;
    } else if (keysym == XK_BackSpace || keysym == XK_Delete || keysym == XK_KP_Delete) {
      if (replace) {
        text_.clear();
        cursor_ = 0;
      } else if (keysym == XK_BackSpace && cursor_ > 0) {
        text_.erase(--cursor_, 1);
      } else if (keysym != XK_BackSpace && cursor_ < text_.size()) {
        text_.erase(cursor_, 1);
      }
    } else if (keysym == XK_Left || keysym == XK_KP_Left) {
      if (cursor_ > 0 && !replace) --cursor_;
      if (replace) cursor_ = 0;
    } else if (keysym == XK_Right || keysym == XK_KP_Right) {
      if (cursor_ < text_.size()) ++cursor_;
    } else if (keysym == XK_Home || keysym == XK_KP_Home) {
      cursor_ = 0;
    } else if (keysym == XK_End || keysym == XK_KP_End) {
      cursor_ = text_.size();
    } else if (!ctrl && typed >= 0x20 && typed != 0x7F) {
      if (replace) {
        text_.clear();
        cursor_ = 0;
      }
      text_.insert(cursor_++, 1, typed);
    } else {
      all_selected_ = replace;  // a key that does nothing keeps the selection
      return;
    }
    problem_.clear();
  }

  void check_and_finish(const std::string& path, bool exists, struct stat& st) {
    if (request_.mode == FileMode::Open) {
      if (request_.must_exist && !exists) {
        problem_ = "File not found. Check the name and try again.";
        return;
      }
    } else {
      const std::string folder = path.substr(0, path.rfind('/') + 1);
      struct stat dir {};
      if (::stat(folder.c_str(), &dir) != 0 || !S_ISDIR(dir.st_mode)) {
        problem_ = "The folder does not exist.";
        return;
      }
      // The question is about the file the caller writes (an extension added).
      const std::string written = dialog::WrittenAs(request_, path);
      const bool taken = written == path ? exists : ::stat(written.c_str(), &st) == 0;
      if (taken && request_.confirm_overwrite && !confirming_) {
        problem_ = written == path ? std::string("The file")
                                   : written.substr(written.rfind('/') + 1);
        problem_ += " already exists. Press OK again to replace it.";
        confirming_ = true;
        return;
      }
    }
    *path_ = path;
    finish(Outcome::kChosen);
  }

 private:
  const FileRequest& request_;
  std::string* path_;
  std::string folder_, types_, problem_;
  RECT field_{}, list_{};
  int line_ = 0, row_ = 0;
  std::string shown_;  // the folder listed, ending in '/'
  std::vector<FolderEntry> entries_;
  int selected_ = -1, top_ = 0;
  std::u32string text_;
  std::size_t cursor_ = 0, first_ = 0;
  bool all_selected_ = false;
  bool confirming_ = false;
};

// ===== 3. The list dialog ==================================================================

class ListDialog : public DialogFrame {
 public:
  static constexpr int kRowsShown = 10;
  ListDialog(Connection& c, const std::string& prompt, const std::vector<std::string>& items,
             int preselected, int* chosen)
      : DialogFrame(c), prompt_(prompt), items_(items), chosen_(chosen) {
    row_ = font_.height() + 4;
    width_ = 360;
    const int rows = std::clamp(static_cast<int>(items.size()), 1, kRowsShown);
    list_ =
        RECT{kMargin, kMargin + row_ + 4, width_ - kMargin, kMargin + row_ + 4 + rows * row_ + 4};
    height_ = list_.bottom + kGap + kButtonH + kMargin;
    selected_ = std::clamp(preselected, 0, static_cast<int>(items.size()) - 1);
    scroll();
  }

 protected:
  void paint_body() override {
    text(kText, kMargin, kMargin + 2, Shown(prompt_));
    sunken(list_);
    const int rows = (list_.bottom - list_.top - 4) / row_;
    for (int i = 0; i < rows && top_ + i < static_cast<int>(items_.size()); ++i) {
      const int index = top_ + i, y = list_.top + 2 + i * row_;
      const bool on = index == selected_;
      if (on) fill(kSelect, list_.left + 2, y, list_.right - list_.left - 4, row_);
      text(on ? kLight : kText, list_.left + 6, y + 2, Shown(items_[index]));
    }
  }

  void key(KeySym keysym, unsigned, char32_t) override {
    const int last = static_cast<int>(items_.size()) - 1;
    if (keysym == XK_Up || keysym == XK_KP_Up) selected_ = std::max(0, selected_ - 1);
    if (keysym == XK_Down || keysym == XK_KP_Down) selected_ = std::min(last, selected_ + 1);
    if (keysym == XK_Home || keysym == XK_KP_Home) selected_ = 0;
    if (keysym == XK_End || keysym == XK_KP_End) selected_ = last;
    scroll();
  }

  void click(int x, int y, bool double_click) override {
    if (!inside(list_, x, y)) return;
    const int index = top_ + (y - list_.top - 2) / row_;
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    const bool again = index == selected_;
    selected_ = index;
    if (again && double_click) accept();
  }

  void accept() override {
    *chosen_ = selected_;
    finish(Outcome::kChosen);
  }

 private:
  void scroll() {
    const int rows = (list_.bottom - list_.top - 4) / row_;
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + rows) top_ = selected_ - rows + 1;
  }

  std::string prompt_;
  const std::vector<std::string>& items_;
  int* chosen_;
  RECT list_{};
  int row_ = 0, top_ = 0, selected_ = 0;
};

}  // namespace

dialog::Outcome OwnFileDialog(const FileRequest& request, int cancel_fd, std::string* path) {
  auto conn = Connection::Open();
  if (!conn) return Outcome::kNoDisplay;
  FileDialog dialog(*conn, request, path);
  return dialog.run(dialog::FileTitle(request), cancel_fd);
}

dialog::Outcome OwnListDialog(const std::string& title, const std::string& prompt,
                      const std::vector<std::string>& items, int preselected, int cancel_fd,
                      int* chosen) {
  if (items.empty()) return Outcome::kCancelled;  // nothing to choose from
  auto conn = Connection::Open();
  if (!conn) return Outcome::kNoDisplay;
  ListDialog dialog(*conn, prompt, items, preselected, chosen);
  return dialog.run(title, cancel_fd);
}

}  // namespace platform::x11
