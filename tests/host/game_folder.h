// A fresh game folder for each test, the host face with its player, and the
// launcher's state back at the program's start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launcher.h"
#include "rt/entry.h"
#include "rt/host.h"
#include "rt/host_player.h"
#include "rt/ui_model.h"

class GameFolder : public ::testing::Test {
  protected:
    std::filesystem::path dir;

    void SetUp() override {
        char tmpl[] = "/tmp/vuq-test-XXXXXX";
        dir = mkdtemp(tmpl);
        rt::host::reset();
        rt::host::set_game_folder(dir.string(), "D:\\Games\\Mod");
        rt::host::install_face();
        ui::close_all_windows();
        rt::host::reset_player();
        rt::random_reset();
        launcher::state() = launcher::State();
        ui::on_fault = [](const rt::Text& what) { ADD_FAILURE() << "kit fault: " << what; };
        ui::on_stuck = [](const rt::Text& what) { ADD_FAILURE() << "stuck: " << what; };
    }

    void TearDown() override {
        // Only fixed command lines go to a command interpreter: nothing from
        // outside (a folder name, a setting, a registry value, typed text).
        // The interpreter is the system's own, named by its full path: no
        // command line is started by its program's name alone, which the
        // system would look for in the game folder first.
        const rt::Text system_cmd = rt::Text(rt::host::kSystemDir) + "\\cmd.exe";
        for (const rt::host::Event& e : rt::host::events()) {
            EXPECT_NE(e.kind, rt::host::Event::kCommandLine) << "started by name alone: " << e.line;
            if (e.kind != rt::host::Event::kCommandLine && e.target != system_cmd) continue;
            EXPECT_TRUE(e.line == "cmd /c cls" || e.line == "cmd /c start setres.dll b16" ||
                        e.line == "cmd /c start setres.dll b32")
                << "a command line with outside text in it: " << e.line;
        }
        ui::close_all_windows();
        ui::on_fault = nullptr;
        ui::on_stuck = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void write(const std::string& name, const std::string& content) {
        std::ofstream(dir / name, std::ios::binary) << content;
    }
    std::string read(const std::string& name) {
        std::ifstream in(dir / name, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool exists(const std::string& name) { return std::filesystem::exists(dir / name); }
    // What the game folder holds, sorted.
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(dir)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }

    // The three files the launcher needs, with `ini` as the settings file.
    void complete_folder(const std::string& ini = "[Video]\r\nScreenWidth=1024\r\nScreenHeight=768\r\n") {
        write("ra2md.ini", ini);
        write("Syringe.exe", "stand-in");
        write("VUQ.exe", "stand-in");
    }

    std::string ini(const char* section, const char* key, const char* def = "<missing>") {
        return rt::settings_read("D:\\Games\\Mod\\ra2md.ini", section, key, def);
    }

    // Runs the program until the player's queued actions are done.
    int run() { return rt::host::run_program(program_entry); }

    ui::Window* main() { return ui::find_window("main"); }
    ui::Ctl c(const char* name) { return ui::ctl(main(), name); }
};
