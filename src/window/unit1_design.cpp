/*
 * Holds the main window's design as constant data, apart from the code that acts on it. The form
 * and its two file dialogs have one constant each, while the controls share a table whose rows tie
 * a member of TForm1 to its look, its texts for screen readers and, where it has one, its click
 * handler. The builder of the window reads the table through Form1Controls and can fill the
 * members by walking the rows. The short constants before the table exist to keep its columns
 * narrow and readable.
 */
#include <iterator>

#include "window/unit1.h"

namespace {
#include "personnel.xpm"
}  // namespace

// The header's extern declaration gives this constant external linkage; without that include a
// namespace-scope const would be private to this file. The icon's array comes from the XPM text
// included inside the unnamed namespace, so its name cannot clash elsewhere. The controls reach
// furthest right at RadioGroup1, 664 + 217 = 881, and furthest down at the bottom row of buttons,
// 336 + 41 = 377, so a smaller Width or Height has to be checked against these.
const FormDesign Form1Design = {.Name = "Form1",
                                .Left = 288,
                                .Top = 201,
                                .Width = 890,
                                .Height = 462,
                                .Caption = "Тарвельд",
                                .Icon = personnel_xpm};

// A filter string is a run of label and pattern pairs parted by "|", here two pairs.
// Utf8FilterIndex is left at its default 0, since the choice of encoding concerns saving.
const FileDialogDesign OpenDialog1Design = {.DefaultExt = "dat",
                                            .Filter = "Файл данных|*.dat|Все файлы|*.*"};
// Pairs 1 and 2 share the pattern *.txt, so the extension cannot tell the encodings apart and the
// index of the chosen filter has to. Index 2 is the pair "Текстовый файл UTF-8|*.txt"; a pair
// inserted before it must raise the index to 3.
const FileDialogDesign SaveDialog1Design = {
    .DefaultExt = "txt",
    .Filter = "Текстовый файл|*.txt|Текстовый файл UTF-8|*.txt|Все файлы|*.*",
    .Utf8FilterIndex = 2};

namespace {

using F = TForm1;
constexpr FontChoice kOwn = FontChoice::Own;
// Taken by Memo1, Edit8 and Edit9; the other rows use kOwn.
constexpr FontChoice kWindow = FontChoice::Window;
// Marks the labels, which take no place in the tab order. The remaining rows run from 0 to 21
// without gaps or repeats, so a new control continues at 22 or the later ones are renumbered.
constexpr int kNoTab = -1;
// The visible and wrap columns are neighbours and both take a bool, so swapped values would still
// compile; the named constants make such a slip visible.
constexpr bool kShown = true;
// The starting state of Edit5, Button8 and Button9. Button8 spans 688 to 777 while Button9 begins
// at 744, so showing both covers 33 units of one with the other.
constexpr bool kHidden = false;
// Needed by Label3 alone: its box is 102 wide and 40 high, twice the height of the other labels,
// which leaves room for a second line.
constexpr bool kWrap = true;
constexpr bool kNoWrap = false;
// The four shortcuts below are used by one button each; giving one to a second row would make the
// key ambiguous.
constexpr StandardShortcut kNoKey = StandardShortcut::None;
constexpr StandardShortcut kNew = StandardShortcut::New;
constexpr StandardShortcut kOpen = StandardShortcut::Open;
// Belongs to Button4, whose caption speaks of the results, not of the data file.
constexpr StandardShortcut kSave = StandardShortcut::Save;
constexpr StandardShortcut kQuit = StandardShortcut::Quit;

// clang-format off
const ControlRow kControls[] = {
  // slot          name           left  top width height text                    font     tab     visible  wrap     label of  shortcut
  //               accessible name; accessible description; items
  {&F::Label1,      {"Label1",      9,   16,   50,  20, "Ф.И.О.",               kOwn,    kNoTab, kShown,  kNoWrap, "Edit1",  kNoKey}},
  {&F::Label2,      {"Label2",      0,   48,   76,  20, "№ отдела",             kOwn,    kNoTab, kShown,  kNoWrap, "Edit2",  kNoKey}},
  // The date's label names its three boxes together and is tied to none: a screen reader reads
  // a box's tied label in place of its name, and each box's name tells its part of the date.
  {&F::Label3,      {"Label3",      208, 8,    102, 40, "Дата начала работы:",  kOwn,    kNoTab, kShown,  kWrap,   nullptr,  kNoKey}},
  {&F::Label5,      {"Label5",      208, 56,   86,  20, "Должность",            kOwn,    kNoTab, kShown,  kNoWrap, "Edit4",  kNoKey}},
  // The slashes only part the date's boxes, which their names tell apart.
  {&F::Label4,      {"Label4",      360, 16,   4,   20, "/",                    kOwn,    kNoTab, kShown,  kNoWrap, nullptr,  kNoKey}},
  {&F::Label6,      {"Label6",      408, 16,   4,   20, "/",                    kOwn,    kNoTab, kShown,  kNoWrap, nullptr,  kNoKey}},
  {&F::Edit1,       {"Edit1",       80,  16,   121, 28, "Edit1",                kOwn,    0,      kShown,  kNoWrap, nullptr,  kNoKey,
                     "Ф.И.О."}},
  {&F::Edit2,       {"Edit2",       80,  48,   121, 28, "Edit2",                kOwn,    1,      kShown,  kNoWrap, nullptr,  kNoKey,
                     "№ отдела"}},
  {&F::Edit3,       {"Edit3",       320, 16,   33,  28, "Edit3",                kOwn,    2,      kShown,  kNoWrap, nullptr,  kNoKey,
                     "Дата начала работы: день"}},
  {&F::Button1,     {"Button1",     568, 104,  89,  41, "Добавить",             kOwn,    3,      kShown,  kNoWrap, nullptr,  kNoKey},
                    &F::Button1Click},
  {&F::Memo1,       {"Memo1",       8,   88,   545, 225, "Memo1",               kWindow, 4,      kShown,  kNoWrap, nullptr,  kNoKey,
                     "Результаты", "Многострочный текст: строки, которые выводят команды"}},
  {&F::Button2,     {"Button2",     8,   336,  73,  41, "Создать",              kOwn,    5,      kShown,  kNoWrap, nullptr,  kNew},
                    &F::Button2Click},
  {&F::Button3,     {"Button3",     104, 336,  129, 41, "Очистить Memo",        kOwn,    6,      kShown,  kNoWrap, nullptr,  kNoKey},
                    &F::Button3Click},
  {&F::Button4,     {"Button4",     256, 336,  185, 41, "Сохранить результаты", kOwn,    7,      kShown,  kNoWrap, nullptr,  kSave},
                    &F::Button4Click},
  {&F::Button5,     {"Button5",     568, 160,  89,  41, "Открыть",              kOwn,    8,      kShown,  kNoWrap, nullptr,  kOpen},
                    &F::Button5Click},
  {&F::Button6,     {"Button6",     568, 216,  89,  41, "Выполнить",            kOwn,    9,      kShown,  kNoWrap, nullptr,  kNoKey,
                     nullptr, "Выводит записи, отсортированные способом из «Сортировка»"},
                    &F::Button6Click},
  {&F::Button7,     {"Button7",     568, 272,  89,  41, "Выход",                kOwn,    10,     kShown,  kNoWrap, nullptr,  kQuit},
                    &F::Button7Click},
  {&F::Edit4,       {"Edit4",       320, 48,   121, 28, "Edit4",                kOwn,    11,     kShown,  kNoWrap, nullptr,  kNoKey,
                     "Должность"}},
  {&F::CheckBox1,   {"CheckBox1",   672, 208,  185, 25, "Линейный поиск:",      kOwn,    12,     kShown,  kNoWrap, nullptr,  kNoKey},
                    &F::CheckBox1Click},
  {&F::Edit5,       {"Edit5",       680, 240,  33,  28, "",                     kOwn,    13,     kHidden, kNoWrap, nullptr,  kNoKey,
                     "Поиск: день", "День даты начала работы, которую ищут оба поиска"}},
  // The two "Найти" overlap when both show: their names say which search each runs.
  {&F::Button8,     {"Button8",     688, 280,  89,  41, "Найти",                kOwn,    14,     kHidden, kNoWrap, nullptr,  kNoKey,
                     "Найти: линейный поиск", "Перебором всех записей: выводит всех с датой из полей поиска"},
                    &F::Button8Click},
  {&F::RadioGroup1, {"RadioGroup1", 664, 80,   217, 113, "Сортировка",          kOwn,    15,     kShown,  kNoWrap, nullptr,  kNoKey,
                     nullptr, nullptr, {"Метод прямого выбора", "QuickSort"}}},
  {&F::Edit6,       {"Edit6",       368, 16,   33,  28, "Edit6",                kOwn,    16,     kShown,  kNoWrap, nullptr,  kNoKey,
                     "Дата начала работы: месяц"}},
  {&F::Edit7,       {"Edit7",       416, 16,   73,  28, "Edit7",                kOwn,    17,     kShown,  kNoWrap, nullptr,  kNoKey,
                     "Дата начала работы: год"}},
  {&F::CheckBox2,   {"CheckBox2",   672, 336,  153, 17, "Двоичный поиск",       kOwn,    18,     kShown,  kNoWrap, nullptr,  kNoKey},
                    &F::CheckBox2Click},
  {&F::Button9,     {"Button9",     744, 280,  89,  41, "Найти",                kOwn,    19,     kHidden, kNoWrap, nullptr,  kNoKey,
                     "Найти: двоичный поиск", "Делением пополам: выводит найденных с датой из полей поиска, может найти не всех"},
                    &F::Button9Click},
  {&F::Edit8,       {"Edit8",       720, 248,  57,  21, "Edit8",                kWindow, 20,     kShown,  kNoWrap, nullptr,  kNoKey,
                     "Поиск: месяц", "Месяц даты начала работы, которую ищут оба поиска"}},
  {&F::Edit9,       {"Edit9",       784, 248,  65,  21, "Edit9",                kWindow, 21,     kShown,  kNoWrap, nullptr,  kNoKey,
                     "Поиск: год", "Год даты начала работы, которую ищут оба поиска"}},
};
// clang-format on

}  // namespace

// The span takes its length from the array, so a new row needs no count changed, and it stays
// valid because the array has static storage. A row without a handler, such as Edit1's, carries a
// null OnClick, which the caller must test before calling. Labels name their box by text and stand
// before it: Label1 refers to "Edit1" six rows ahead, so a walk in order meets the name before the
// box.
std::span<const ControlRow> Form1Controls() { return kControls; }
