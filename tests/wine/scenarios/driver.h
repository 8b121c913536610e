// Drives the real launcher as a player would: starts VUQClient.exe in a game
// folder, finds its windows and controls, clicks, types, picks and slides
// through the messages the kit's controls answer, reads back what they show,
// takes screenshots, and looks at the files and the registry the launcher
// writes. Every wait gives up after a time limit, so a scenario never hangs.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace drive {

using Text = std::string;

// How long any wait lasts before it gives up (ms).
constexpr DWORD kPatience = 20000;

// Calls `probe` every 50 ms until it answers true; false once `ms` passed.
bool wait_until(const std::function<bool()>& probe, DWORD ms = kPatience);

// --- paths, files, settings ---------------------------------------------------
// A Linux path ("/...") as the DOS path Wine gives it; any other path as is.
Text dos_path(const Text& path);
// An environment variable, empty when unset.
Text env(const char* name);
Text join(const Text& folder, const Text& name);
// The folder of this test program.
Text own_folder();

bool file_exists(const Text& path);
Text read_file(const Text& path);   // empty when missing
bool write_file(const Text& path, const Text& content);
bool make_folders(const Text& path);
bool remove_tree(const Text& path);
// The lines of a text, without their CR LF.
std::vector<Text> lines_of(const Text& text);
// A file that the file system holds in place (Linux's immutable flag, set
// and cleared by chattr, which Wine starts as it starts any Linux program):
// no write, delete or move changes it, though Wine answers yes to a delete.
// True once the file is (or is no longer) held, as a write-open tells.
bool hold_in_place(const Text& path, bool held);
// A small file system of its own (a tmpfs, by Linux's mount, which Wine
// starts as it starts any Linux program; it needs root) on the folder
// `folder`, for as long as this lives. The files of the folder that Wine
// sees are then those on it.
class SmallDisk {
  public:
    SmallDisk(const Text& folder, unsigned kilobytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }
    // Why there is none (what mount said), or what went wrong last.
    const Text& problem() const { return problem_; }
    // What the file system still takes (bytes).
    ULONGLONG room() const;
    // Fills it with a file of its own ("filler.bin") until it takes only
    // `bytes` more (a multiple of its 4 KB pages); false when it did not
    // come out so (problem() then says how).
    bool leave_room(ULONGLONG bytes);
    // Deletes that file.
    bool give_room_back();
    // Takes the file system away (lazily, so that a program that still
    // holds a file there does not keep it); true once it is gone.
    bool unmount();

  private:
    Text folder_;
    bool mounted_ = false;
    Text problem_;
};
// A value of a settings file as the system reads it; `def` when missing.
Text ini_value(const Text& file, const Text& section, const Text& key, const Text& def = "<missing>");
// The section names of a settings file, in the order they appear.
std::vector<Text> ini_sections(const Text& file);
// The "key=value" lines of a section as the system reads them.
std::vector<Text> ini_section(const Text& file, const Text& section);
// A resource that a program carries (RCDATA, by name): its bytes, or
// nothing when the program or the resource is missing.
std::optional<Text> carried(const Text& program, const Text& name);

// --- registry -----------------------------------------------------------------
std::optional<Text> reg_text(HKEY root, const Text& key, const Text& value);
bool reg_set_text(HKEY root, const Text& key, const Text& value, const Text& data);
bool reg_delete(HKEY root, const Text& key, const Text& value);
// Deletes a key that has no keys below it; true when it is gone.
bool reg_delete_key(HKEY root, const Text& key);

// --- the programs under test ------------------------------------------------------
struct Programs {
    Text client;    // VUQClient.exe
    Text syringe;   // the stand-in injector, Syringe.exe
    Text game;      // the stand-in game, VUQ.exe
    // From VUQ_CLIENT_EXE, VUQ_SYRINGE_EXE and VUQ_GAME_EXE.
    static Programs from_environment();
    // What is wrong with them ("" when all three are there).
    Text problem() const;
};

// A fresh game folder: <root>\<name>, emptied first.
class GameFolder {
  public:
    GameFolder() = default;
    GameFolder(const Text& root, const Text& name);
    bool ok() const { return ok_; }
    const Text& path() const { return path_; }
    Text at(const Text& name) const { return join(path_, name); }
    bool put(const Text& name, const Text& content) const { return write_file(at(name), content); }
    Text read(const Text& name) const { return read_file(at(name)); }
    bool has(const Text& name) const { return file_exists(at(name)); }
    bool copy_in(const Text& from, const Text& name) const;
    // A value of the folder's ra2md.ini.
    Text ini(const Text& section, const Text& key) const { return ini_value(at("ra2md.ini"), section, key); }

  private:
    Text path_;
    bool ok_ = false;
};

// --- the launcher's process ---------------------------------------------------
class Client {
  public:
    Client() = default;
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;
    ~Client();   // ends a launcher that still runs

    // Starts `exe` with `folder` as the current folder; false when it could
    // not start.
    bool start(const Text& exe, const Text& folder, const Text& args = "");
    DWORD pid() const { return pid_; }
    bool running() const;
    // The exit code, or nothing when it still runs after `ms`.
    std::optional<DWORD> wait_exit(DWORD ms = kPatience);
    void kill();
    // Waits until the launcher waits for input with nothing left to handle
    // (its start-up is done); false after `ms`.
    bool wait_idle(DWORD ms = kPatience) const;

    // Its visible top-level windows.
    std::vector<HWND> windows() const;
    // Its visible top-level window whose title is `title` (or begins with it
    // when `prefix`), waiting at most `ms`; null when none came.
    HWND wait_window(const Text& title, bool prefix = false, DWORD ms = kPatience) const;
    // Its visible top-level window holding a kit control of class `cls`
    // whose text begins with `text` (a box without a title, by its message),
    // waiting at most `ms`; null when none came.
    HWND wait_window_with(const char* cls, const Text& text, DWORD ms = kPatience) const;

  private:
    HANDLE process_ = nullptr;
    DWORD pid_ = 0;
};

// --- every program's windows -----------------------------------------------------
struct TopWindow {
    HWND handle = nullptr;
    DWORD pid = 0;
    Text cls, title;
    bool visible = false;
};
// The top-level windows of every program of this Wine session, hidden ones
// too.
std::vector<TopWindow> top_windows();
// What a list of windows says, one "class 'title' (pid)" each, for messages.
Text describe(const std::vector<TopWindow>& windows);

// --- windows and controls -----------------------------------------------------
// The control of a kit window by its layout's control name (control id =
// 1000 + its index in the layout); null when the window has no such control.
HWND control(HWND window, const char* layout, const char* name);
// The first kit control of a class ("VUQ.Button", ...) whose text begins
// with `text`; null when none.
HWND child_with_text(HWND window, const char* cls, const Text& text);
Text class_of(HWND h);

// Texts through WM_GETTEXT (an edit or combo box answers with its content).
Text text(HWND h);
// WM_SETTEXT: in an edit or combo box this is like typing the whole text.
bool set_text(HWND h, const Text& t);
// Types `t` byte by byte (WM_CHAR) into an edit box's own edit field, over
// what it holds: the field's text is selected first.
bool type(HWND edit_box, const Text& t);
// A player click (BM_CLICK), posted: the launcher may be busy for a while.
bool click(HWND h);
bool checked(HWND h);                // BM_GETCHECK
int position(HWND h);                // TBM_GETPOS; -1 when it did not answer
// A key pressed and let go on a control (WM_KEYDOWN, WM_KEYUP).
bool key(HWND h, UINT vk);
int combo_count(HWND h);             // CB_GETCOUNT; -1 when it did not answer
Text combo_item(HWND h, int index);  // CB_GETLBTEXT
bool pick(HWND h, int index);        // CB_SETCURSEL: the player picks an item
bool shown(HWND h);                  // its own visible flag
bool minimized(HWND h);
SIZE size_of(HWND h);
// The window's layered opacity: 255 when it is not a layered window.
int opacity_of(HWND h);

// --- the player's own keyboard and mouse (SendInput) ---------------------------
// These go through the system's input queue like a player's: to the window
// in front, to the control that has the keyboard.
// The native edit field inside a kit edit box or combo box.
HWND edit_field(HWND box);
// Brings the top-level window holding `h` to the front and clicks the left
// button at (x, y) of `h` (client coordinates).
bool mouse_click(HWND h, int x, int y);
// Clicks into an edit box or a combo box's edit part, right of its text, so
// that the caret stands at the end; true once the field has the keyboard.
bool click_into(HWND box);
// A key pressed and let go, with Shift held for it when `shift`.
bool press_key(WORD vk, bool shift = false);
// Types `t` key by key (each character with the keys that make it).
bool type_keys(const Text& t);
// The field's selection (EM_GETSEL): first and one past the last.
std::pair<DWORD, DWORD> selection(HWND field);

// A message box's button by the beginning of its caption (a countdown may
// follow it), and its check box: clicked as the player does. False when
// there is no such control.
bool press(HWND box, const Text& caption);
bool tick(HWND box);

// Waits until the thread of the launcher that owns `h` takes its messages
// again: what it was busy with when the window showed (the window's
// created handler, say) is done. False when it did not within `ms`.
bool settled(HWND h, DWORD ms = kPatience);

bool close(HWND h);    // WM_CLOSE, as the title bar's close button
bool alt_f4(HWND h);   // Alt+F4 on the window

// A message sent from a thread of its own, for an action that the launcher
// answers only once it is done with it: a box it opens waits for a press,
// a program it starts is waited for. The scenario goes on meanwhile (and
// presses the box); answered() waits for the launcher's answer.
class Sending {
  public:
    Sending(const Sending&) = delete;
    Sending& operator=(const Sending&) = delete;
    ~Sending();   // waits for the answer (the send itself gives up after a minute)
    // WM_SETTEXT: as set_text, the player pastes `t` over the box's text.
    static std::unique_ptr<Sending> text(HWND h, const Text& t);
    // CB_SETCURSEL: as pick, the player picks item `index`.
    static std::unique_ptr<Sending> pick(HWND h, int index);
    // True once the launcher has answered, waiting at most `ms`.
    bool answered(DWORD ms = kPatience);
    LRESULT result() const { return result_; }

  private:
    Sending(HWND h, UINT msg, WPARAM wp, const Text& t, bool with_text);
    static DWORD WINAPI run(void* self);
    HWND h_;
    UINT msg_;
    WPARAM wp_;
    Text text_;
    bool with_text_;
    LRESULT result_ = 0;
    bool ok_ = false;
    HANDLE thread_ = nullptr;
};

// --- screenshots --------------------------------------------------------------
struct Shot {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;   // top-down rows, 3 bytes a pixel
    bool ok() const { return width > 0 && height > 0 && rgb.size() == size_t(width) * height * 3; }
    int distinct_colours() const;
    // Share (0..1) of the pixels in the commonest colour.
    double commonest_share() const;
    // Share (0..1) of the pixels that differ from `other` by more than a
    // little noise; 1 when the sizes differ.
    double difference(const Shot& other) const;
};
// What the screen shows where the window is (BitBlt from the screen).
Shot capture(HWND h);
// Captures until two shots in a row are equal (the window has settled) or
// `ms` passed; the last shot.
Shot capture_settled(HWND h, DWORD ms = 3000);
// Blank: next to no drawing (fewer than 16 colours, or one colour nearly
// everywhere).
bool looks_blank(const Shot& s);
bool save_png(const Shot& s, const Text& path);
// The folder for screenshots: VUQ_ARTIFACTS, else "artifacts" beside this
// program; created when missing.
Text artifacts_folder();
// Saves a shot into the artifacts folder; its full path ("" on failure).
Text keep(const Shot& s, const Text& file_name);

}  // namespace drive
