/*
  zPrefStore: the file that keeps one application's preferences.

  Each company and application has one file, "<config>/<company>/<application>",
  where <config> is $XDG_CONFIG_HOME when that is an absolute path, else
  "$HOME/.config". The folders are created (mode 0700) when missing; the file
  is mode 0600. It holds string values by key:

      zPrefStore store;
      if (store.Open("Tallowmere Works", "Jovar")) {     // .../Tallowmere Works/Jovar
        store.Set("volume", "7");
        std::string v;
        if (store.Get("volume", v)) ...
        store.Close();
      }

  File format (UTF-8 or any bytes, one value per line):

      # preferences, one key=value per line
      volume=7
      greeting=Hello\nWorld

  A line is a key, '=' and the value. Lines that are empty or start with '#'
  are skipped. In keys and values a backslash escapes the next character:
  "\\" is a backslash, "\n" a line feed, "\r" a carriage return, and any
  other escaped character stands for itself ("\=" is an '=' inside a key,
  "\#" a '#' at the start of a key). A line without an unescaped '=', with an
  empty key or with a NUL byte is damaged: it is logged and skipped, and the
  other lines still count. A carriage return at the end of a line (a file
  edited elsewhere) is dropped. When a key occurs twice, the later line wins.
  Keys match without regard to ASCII case, and the spelling first written is
  kept, as names of values in a registry do.

  Every change reads the file, applies the change and writes the whole file
  to a temporary file in the same folder, which is then renamed over the old
  one, so a reader sees either the old or the new file and never a part. The
  change holds an advisory lock (flock) on the company folder, so that two
  processes do not lose each other's values. Every read goes to the file, so
  a value written by another process is seen at once.

  A file larger than MaxFileSize or one that cannot be read is logged: its
  values read as missing and changes are refused (false), so the file is not
  replaced. A missing file holds no values.
*/
#pragma once

#include <string>
#include <utility>
#include <vector>

class zPrefStore {
 public:
  // Largest preference file that is read, in bytes.
  static constexpr long MaxFileSize = 4 * 1024 * 1024;

  // One value: key and text.
  typedef std::pair<std::string, std::string> Entry;
  typedef std::vector<Entry> Entries;

  // A closed store.
  zPrefStore();
  // Nothing to free beyond the members.
  ~zPrefStore();

  // The folder that holds the companies' folders, or empty when neither XDG_CONFIG_HOME nor HOME gives one.
  static std::string ConfigHome();
  // True when the text can be one name in a path: not empty, ".", ".." or over 255 bytes, no '/'.
  static bool IsValidName(const char* name);

  // Builds the path and creates the folders; false (logged) when the names are unusable or a folder cannot be made.
  bool Open(const char* company, const char* application);
  // Forgets the path.
  void Close();
  // True while open.
  bool IsOpen() const { return !this->filePath.empty(); }
  // The path of the preference file (empty while closed).
  const std::string& GetPath() const { return this->filePath; }

  // True when the key has a value.
  bool Exists(const char* key) const;
  // The key's value into `value`; false when it is missing or the file cannot be read.
  bool Get(const char* key, std::string& value) const;
  // Sets the key's value in the file; false (logged) when the file cannot be read or written.
  bool Set(const char* key, const char* value);

  // Reads and parses a preference file; a missing file gives no entries. False (logged) when it cannot be read.
  static bool ReadFile(const std::string& path, Entries& entries);
  // Writes the entries into a temporary file and renames it over `path`; false (logged) on failure.
  static bool WriteFile(const std::string& path, const Entries& entries);
  // Parses the text of a preference file; damaged lines are logged (with `path`) and skipped.
  static void Parse(const std::string& text, const std::string& path, Entries& entries);
  // The text of a preference file for the entries.
  static std::string Format(const Entries& entries);
  // The key or value escaped for one line; `isKey` also escapes '=' and a leading '#'.
  static std::string Escape(const std::string& text, bool isKey);

 private:
  std::string folderPath;
  std::string filePath;
};
