/*
 * Drives the main window by clicks, keys, typed text and drops, then checks what the commands
 * leave in the listing, on disk, in the message boxes and in DataFileName. The tests share the
 * Form1Test fixture: folder_ provides the files, while dialogs_ answers the file dialogs and keeps
 * the titles and messages shown. A dialog's answer has to be set before the click that opens the
 * dialog. Create, open and a single dropped file set DataFileName, and later commands work on the
 * file it names. Expected listings are whole vectors of lines, so an extra or lost line fails too.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data/data_file.h"
#include "platform/runtime/cp1251.h"
#include "platform/widgets/test_seams.h"
#include "support/file_size_limit.h"
#include "support/form1_fixture.h"
#include "support/main_window.h"
#include "support/records.h"
#include "support/type_text.h"
#include "window/unit1.h"

namespace {

using MessageKind = MessageKind;

// A record must get the same line from the add and from the open, so the expected listing holds
// the three lines twice, the second time under the heading. The third record shows that empty
// texts, a negative department, day 0 and a negative year are accepted as typed.
TEST_F(Form1Test, CreateAddThreeThenOpenListsTheSameRecordsAgain) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  AddRecord({"Петрова", "12.5", "10", "11", "1999", "бухгалтер"});
  AddRecord({"", "-4", "0", "1", "-5", ""});
  OpenDataFile(fileName);

  // Dates are listed without padding: day 2, month 3 and year 2004 give "2.3.2004", and day 0,
  // month 1 and year -5 give "0.1.-5".
  const std::string records[] = {
      ListedLine("Иванов", "1", "2.3.2004", "инженер"),
      ListedLine("Петрова", "12.5", "10.11.1999", "бухгалтер"),
      ListedLine("", "-4", "0.1.-5", ""),
  };
  const std::vector<std::string> expected = {
      "Создали новый файл: " + fileName,  records[0], records[1], records[2],
      "--------- Все сведения ---------", records[0], records[1], records[2]};
  EXPECT_EQ(MainWindowListing(), expected);
  // One title per dialog, in the order shown, which also proves that the three adds asked for no
  // file.
  EXPECT_EQ(dialogs_.fileDialogTitles,
            (std::vector<std::string>{"Создать новый файл", "Открыть файл"}));
  EXPECT_TRUE(dialogs_.messages.empty());

  // Byte for byte but for what lies behind each text's terminator: the record buffer is reused.
  const std::vector<EmployeeRecord> expectedRecords = {
      MakeRecord("Иванов", 1, 2, 3, 2004, "инженер"),
      MakeRecord("Петрова", 12.5, 10, 11, 1999, "бухгалтер"), MakeRecord("", -4, 0, 1, -5, "")};
  const RecordArray onDisk = LoadAllRecords(fileName);
  // The file is records and nothing else: three of 112 bytes make 336, with no header or
  // separator.
  ASSERT_EQ(ReadBytes(fileName).size(), 3 * sizeof(EmployeeRecord));
  // Fatal on a mismatch, because the loop indexes expectedRecords by positions of onDisk.
  ASSERT_EQ(onDisk.size(), expectedRecords.size());
  for (std::size_t i = 0; i < onDisk.size(); ++i) {
    EXPECT_EQ(FullNameText(onDisk[i]), FullNameText(expectedRecords[i]));
    EXPECT_EQ(PositionText(onDisk[i]), PositionText(expectedRecords[i]));
    // Compares the four numeric fields as one run of 20 bytes starting at Department, so it
    // depends on them lying next to each other in the record.
    EXPECT_EQ(std::memcmp(&onDisk[i].Department, &expectedRecords[i].Department, 20), 0)
        << "department, day, month or year";
  }
}

// Month and year stay so that the next record can reuse them. The other four boxes, Edit1 to
// Edit4, must be blank after a successful add; a refused add leaves them filled, as later tests
// check.
TEST_F(Form1Test, AddEmptiesNameDepartmentDayAndTitleButKeepsMonthAndYear) {
  CreateDataFile(folder_.File("staff.dat"));
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4"}) EXPECT_EQ(BoxText(name), "");
  EXPECT_EQ(BoxText("Edit6"), "3");
  EXPECT_EQ(BoxText("Edit7"), "2004");
}

// The file starts with one whole record, so an empty file afterwards proves that create truncates
// what it finds instead of appending to it or refusing it.
TEST_F(Form1Test, CreateOnExistingFileEmptiesIt) {
  const std::string fileName = folder_.File("staff.dat");
  WriteBytes(fileName, FileImage({DatedRecord(1, 1, 2000)}));
  CreateDataFile(fileName);
  EXPECT_EQ(ReadBytes(fileName), "");
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"Создали новый файл: " + fileName});
}

// Open appends below the lines already listed and ignores an incomplete record at the file's end.
TEST_F(Form1Test, OpenListsOnlyWholeRecordsBelowWhatIsThere) {
  const std::string fileName = folder_.File("torn.dat");
  // One record of 112 bytes plus 8 stray bytes makes 120, and 120 / 112 leaves one whole record to
  // list.
  WriteBytes(fileName, FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}) + "12345678");
  Form1->Memo1->Lines->Add("earlier");
  OpenDataFile(fileName);
  EXPECT_EQ(MainWindowListing(),
            (std::vector<std::string>{"earlier", "--------- Все сведения ---------",
                                      ListedLine("Сидоров", "7", "1.2.2003", "техник")}));
  EXPECT_EQ(DataFileName, fileName);
}

// A command that lists lines brings the listing's end into view with the caret there, as a box
// that appends lines at its end does: the listing has no scroll bars to tell that more lies below.
// A command that lists nothing leaves the view and the caret where the user put them.
TEST_F(Form1Test, ACommandThatListsLinesShowsTheListingsEndWithTheCaretThere) {
  auto* listing = Find<QPlainTextEdit>("Memo1");
  // A position counts as visible when the caret's rectangle there lies wholly inside the viewport.
  // The check uses a cursor of its own, so it does not move the user's caret.
  const auto inView = [listing](int position) {
    QTextCursor cursor(listing->document());
    cursor.setPosition(position);
    return listing->viewport()->rect().contains(listing->cursorRect(cursor));
  };
  // characterCount includes the final paragraph separator, so the last valid cursor position is
  // one less; an empty document counts 1 and ends at position 0.
  const auto end = [listing] { return listing->document()->characterCount() - 1; };
  std::vector<EmployeeRecord> records;
  // Forty records give more lines than the view holds. They share the date 5.6.2001, so the linear
  // search below lists every one of them, while their departments run from 0 to 39.
  for (int i = 0; i < 40; ++i) records.push_back(MakeRecord("Сотрудник", i, 5, 6, 2001, "x"));
  const std::string fileName = folder_.WriteFile("staff.dat", FileImage(records));
  struct Case {
    const char* command;
    std::function<void()> run;
    bool lists;
  };
  // The cases run in this order on one window and build on each other: add and search work on the
  // file opened first, and save writes the listing that has piled up by then.
  const Case cases[] = {
      {"open a file of 40 records", [&] { OpenDataFile(fileName); }, true},
      {"add",
       [&] {
         AddRecord({"Новиков", "2", "1", "2", "2020", "техник"});
       },
       true},
      {"linear search",
       [&] {
         Click("CheckBox1");
         SetSearchKey("5", "6", "2001");
         Click("Button8");
       },
       true},
      {"create", [&] { CreateDataFile(folder_.File("new.dat")); }, true},
      {"save results, which lists nothing",
       [&] {
         AnswerFileDialog(folder_.File("saved.txt"));
         Click("Button4");
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    // The user goes back to the top of the listing.
    QTest::keyClick(listing, Qt::Key_Home, Qt::ControlModifier);
    c.run();
    // If both ends were visible at once, the scroll checks below would prove nothing, so a listing
    // that fits its view stops the test.
    ASSERT_FALSE(inView(0) && inView(end())) << "the listing fits its view: nothing to scroll";
    EXPECT_EQ(inView(end()), c.lists);
    EXPECT_EQ(listing->textCursor().atEnd(), c.lists);
    // With the start and the end not visible together, a command that lists must have scrolled the
    // start out of view, and one that does not must have left it there.
    EXPECT_EQ(inView(0), !c.lists);
  }
  EXPECT_TRUE(dialogs_.messages.empty());
}

// An answer of std::nullopt stands for a cancelled dialog. Create, open and save must then keep
// the current file name and the listing as they were.
TEST_F(Form1Test, CancelledDialogsChangeNothing) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  const std::vector<std::string> before = MainWindowListing();
  for (const char* button : {"Button2", "Button5", "Button4"}) {
    SCOPED_TRACE(button);
    AnswerFileDialog(std::nullopt);
    Click(button);
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_EQ(MainWindowListing(), before);
  }
  // Counts the folder's entries: staff.dat alone, so neither the cancelled create nor the
  // cancelled save made a file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 1);
  EXPECT_TRUE(dialogs_.messages.empty());
}

// Clearing touches the view and not the data: the one record added before, 112 bytes, must still
// be in the file.
TEST_F(Form1Test, ClearEmptiesTheListingOnly) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  Click("Button3");
  EXPECT_TRUE(MainWindowListing().empty());
  EXPECT_EQ(ReadBytes(fileName).size(), 112u);
}

// Save writes the listing as it stands, including text the user typed into it, and replaces the
// target's former contents.
TEST_F(Form1Test, SaveResultsWritesTheListingAsWindows1251WithCrLf) {
  const std::string fileName = folder_.File("staff.dat");
  const std::string results = folder_.File("results.txt");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  QPlainTextEdit* memo = Find<QPlainTextEdit>("Memo1");
  // The caret goes to the end first, so that Return opens a new last line and the note does not
  // split an existing one.
  memo->moveCursor(QTextCursor::End);
  QTest::keyClick(memo, Qt::Key_Return);
  TypeText(memo, QString::fromUtf8("примечание"));

  WriteBytes(results, "old contents that must go");
  AnswerFileDialog(results);
  Click("Button4");
  EXPECT_EQ(dialogs_.fileDialogTitles.back(), "Сохранить файл результатов");
  // Every line ends in CR LF, the last one too, and the text is converted from UTF-8 to one byte
  // per character.
  EXPECT_EQ(ReadBytes(results),
            Utf8ToCp1251("Создали новый файл: " + fileName + "\r\n" +
                         ListedLine("Иванов", "1", "2.3.2004", "инженер") + "\r\nпримечание\r\n"));

  // An empty listing saves as a file of zero bytes, without even a line end, and the earlier
  // results must not survive in it.
  Click("Button3");
  AnswerFileDialog(results);
  Click("Button4");
  EXPECT_EQ(ReadBytes(results), "");
}

// DataFileName takes the chosen name even when the file cannot be created or opened, so later
// commands refer to that name and not to the file used before.
TEST_F(Form1Test, CreateOrOpenThatFailsShowsItsMessageAndKeepsTheChosenName) {
  struct Case {
    const char* button;
    std::string fileName;
    const char* message;
  };
  // The failures are a create inside a folder that does not exist, an open of a file that does not
  // exist, and an open of a folder.
  const Case cases[] = {
      {"Button2", folder_.File("missing/staff.dat"), "Ошибка создания ФАЙЛА!"},
      {"Button5", folder_.File("missing.dat"), "Ошибка открытия ФАЙЛА!"},
      {"Button5", folder_.Path().string(), "Ошибка открытия ФАЙЛА!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileName);
    dialogs_.messages.clear();
    AnswerFileDialog(c.fileName);
    Click(c.button);
    ASSERT_EQ(dialogs_.messages.size(), 1u);
    EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Message);
    EXPECT_EQ(dialogs_.messages[0].text, c.message);
    EXPECT_EQ(DataFileName, c.fileName);
    EXPECT_TRUE(MainWindowListing().empty());
  }
  // A failed open must not create the file it looked for.
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing.dat")));
}

// --- files dropped on the window ---

TEST_F(Form1Test, OneDroppedFileIsListedAsOpenListsItWhereverItLands) {
  const std::string fileName =
      folder_.WriteFile("staff.dat", FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}));
  const std::vector<std::string> listing = {"earlier", "--------- Все сведения ---------",
                                            ListedLine("Сидоров", "7", "1.2.2003", "техник")};
  // The null pointer means a drop on the window itself. It needs the cast because the list's other
  // elements are string literals, and the element type has to be const char* for all.
  for (const char* control :
       {"Memo1", "Edit1", "Button1", "Label3", "RadioGroup1", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(control == nullptr ? "the window" : control);
    Click("Button3");
    Form1->Memo1->Lines->Add("earlier");
    // Emptied on each pass, so that the check below sees the name set by this drop and not by the
    // one before.
    DataFileName.clear();
    // Taken as a copy: the file manager must not delete the file.
    EXPECT_EQ(DropFiles(control, {fileName}), Qt::CopyAction);
    EXPECT_EQ(DataFileName, fileName);
    EXPECT_EQ(MainWindowListing(), listing);
    EXPECT_EQ(BoxText("Edit1"), "") << "a text box took the file's name as text";
  }
  // Messages are not cleared in the loop, so this covers the drops on all six targets, and the
  // next check shows that no file dialog opened either.
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
  EXPECT_TRUE(dialogs_.fileDialogTitles.empty());
}

// The name must pass from the drop to DataFileName without a change of encoding, or a file whose
// name is not valid UTF-8 could not be opened. Empty files list the heading alone; failures list
// nothing and show the same message as the open button.
TEST_F(Form1Test, DroppedFileKeepsItsNameByteForByteAndFailsAsOpenFails) {
  struct Case {
    const char* what;
    std::string fileName;
    std::vector<std::string> listing;
    std::vector<std::string> messages;
  };
  const std::string heading = "--------- Все сведения ---------";
  const Case cases[] = {
      {"a Cyrillic name with a space",
       folder_.WriteFile("Сотрудники отдела.dat", ""),
       {heading},
       {}},
      {"a name that is not UTF-8", folder_.WriteFile("staff\xff.dat", ""), {heading}, {}},
      {"a missing file", folder_.File("missing.dat"), {}, {"Ошибка открытия ФАЙЛА!"}},
      {"a folder", folder_.Path().string(), {}, {"Ошибка открытия ФАЙЛА!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click("Button3");
    dialogs_.messages.clear();
    EXPECT_EQ(DropFiles("Memo1", {c.fileName}), Qt::CopyAction);
    EXPECT_EQ(DataFileName, c.fileName);
    EXPECT_EQ(MainWindowListing(), c.listing);
    std::vector<std::string> messages;
    for (const auto& message : dialogs_.messages) messages.push_back(message.text);
    EXPECT_EQ(messages, c.messages);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.File("missing.dat")));
}

// With several files there is no telling which one is meant, so none is opened and a message says
// so. The drop is still answered as a copy, which gives the source no cause to delete its files.
TEST_F(Form1Test, SeveralDroppedFilesOpenNoneAndSaySo) {
  const std::string first = folder_.WriteFile("first.dat", FileImage({DatedRecord(1, 2, 2003)}));
  const std::string second = folder_.WriteFile("second.dat", FileImage({DatedRecord(4, 5, 2006)}));
  DataFileName = first;
  // The current file is also one of the dropped ones, so an unchanged name alone would not show
  // that it was left unopened; this single line remaining in the listing does.
  Form1->Memo1->Lines->Add("earlier");
  EXPECT_EQ(DropFiles("Memo1", {first, second}), Qt::CopyAction);
  EXPECT_EQ(DataFileName, first);
  EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"earlier"});
  ASSERT_EQ(dialogs_.messages.size(), 1u);
  EXPECT_EQ(dialogs_.messages[0].kind, MessageKind::Message);
  EXPECT_EQ(dialogs_.messages[0].text,
            "Перетащите в окно один файл данных: из нескольких файлов не открыт ни один.");
}

// Also a file:// address naming another host: the file of that name here is another file.
TEST_F(Form1Test, DroppedTextGoesIntoTheListingAsTypedTextDoes) {
  struct Case {
    const char* what;
    QList<QUrl> urls;
    std::string text;
    std::vector<std::string> listing;
  };
  const std::string here =
      folder_.WriteFile("staff.dat", FileImage({MakeRecord("Сидоров", 7, 1, 2, 2003, "техник")}));
  // The path begins with a slash, so this forms an address with a host and the full path of a file
  // that does exist here. Looking at the path alone would open that local file.
  const std::string elsewhere = "file://fileserver" + here;
  const Case cases[] = {
      {"plain text", {}, "Новая строка", {"Новая строка"}},
      {"text with characters Windows-1251 lacks", {}, "Строка 😀 текста\u4e2d", {"Строка  текста"}},
      {"a web address",
       {QUrl("https://example.org/staff.dat")},
       "https://example.org/staff.dat",
       {"https://example.org/staff.dat"}},
      {"a file on another host", {QUrl(QString::fromStdString(elsewhere))}, elsewhere, {elsewhere}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Click("Button3");
    QMimeData data;
    if (!c.urls.isEmpty()) data.setUrls(c.urls);
    data.setText(QString::fromStdString(c.text));
    EXPECT_NE(DropOn("Memo1", data), Qt::IgnoreAction);
    EXPECT_EQ(MainWindowListing(), c.listing);
  }
  EXPECT_TRUE(DataFileName.empty());
  EXPECT_TRUE(dialogs_.messages.empty()) << dialogs_.LastError();
}

// No file has been created or opened here, so the add must stop with an error and keep what was
// typed, letting the user choose a file and add again.
TEST_F(Form1Test, AddWithoutDataFileSaysSoAndKeepsTheBoxes) {
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  EXPECT_NE(dialogs_.LastError().find("Файл данных ещё не выбран"), std::string::npos)
      << dialogs_.LastError();
  EXPECT_TRUE(MainWindowListing().empty());
  EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("Иванов"));
  EXPECT_EQ(BoxText("Edit4"), QString::fromUtf8("инженер"));
}

// Each case spoils one field. The whole record is refused, the error names the field, and the
// boxes keep their text to be corrected.
TEST_F(Form1Test, AddOfARefusedRecordListsAndWritesNothing) {
  struct Case {
    TypedRecord record;
    const char* error;  // each names the box to mend as the window names it
  };
  // One character over each limit: 56 against 55 for the name and 36 against 35 for the title.
  // Both strings have to outlive the cases, which are given c_str() pointers into them.
  const std::string longName(56, 'N');
  const std::string longTitle(36, 'T');
  // The cases tell apart text that is no number, including an empty box and a decimal comma, from
  // a number that is out of range, such as the year 1e12. A department of 12.5 with a point is
  // accepted elsewhere.
  const Case cases[] = {
      {{"Иванов", "один", "2", "3", "2004", "инженер"},
       "Поле «№ отдела»: \"один\" не является числом"},
      {{"Иванов", "1", "", "3", "2004", "инженер"},
       "Поле «Дата начала работы: день»: \"\" не является числом"},
      {{"Иванов", "1", "2", "март", "2004", "инженер"},
       "Поле «Дата начала работы: месяц»: \"март\" не является числом"},
      {{"Иванов", "1", "2", "3", "1e12", "инженер"},
       "Поле «Дата начала работы: год»: \"1e12\" — число вне допустимого диапазона"},
      {{"Иванов", "1,5", "2", "3", "2004", "инженер"},
       "Поле «№ отдела»: \"1,5\" не является числом"},
      {{longName.c_str(), "1", "2", "3", "2004", "инженер"}, "Поле «Ф.И.О.»: длиннее 55 символов"},
      {{"Иванов", "1", "2", "3", "2004", longTitle.c_str()},
       "Поле «Должность»: длиннее 35 символов"},
  };
  const std::string fileName = folder_.File("new.dat");
  // Names a file that does not exist yet, without a create command. The first add makes it, and it
  // has to stay empty through every refused record.
  DataFileName = fileName;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    dialogs_.messages.clear();
    AddRecord(c.record);
    EXPECT_EQ(dialogs_.LastError(), c.error);
    EXPECT_TRUE(MainWindowListing().empty());
    EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8(c.record.name));
    EXPECT_EQ(BoxText("Edit2"), QString::fromUtf8(c.record.department));
    EXPECT_EQ(ReadBytes(fileName), "");  // created by the add, and left empty
  }
}

// A write that breaks off in the middle of a record must not leave the part already written,
// because later records would then no longer start at multiples of 112 bytes.
TEST_F(Form1Test, AddWhoseWriteFailsReportsItAndLeavesFileAndListingAsBefore) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  const std::vector<std::string> before = MainWindowListing();

  {
    // The limit is 172 bytes: the first record takes 112, so just 60 of the second one's 112 fit.
    // The braces lift the limit before the results are checked.
    FileSizeLimit limit(112 + 60);
    AddRecord({"Петрова", "2", "10", "11", "1999", "бухгалтер"});
  }

  EXPECT_NE(dialogs_.LastError().find("Ошибка записи в файл"), std::string::npos)
      << dialogs_.LastError();
  EXPECT_EQ(MainWindowListing(), before);
  EXPECT_EQ(ReadBytes(fileName), FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер")}));
  // The boxes are emptied after a successful add, so the name still being here lets the user
  // repeat the add without typing it again.
  EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("Петрова"));
}

// A line break inside a name would split the record's line in the listing in two. The box drops it
// on paste, and the failed add that follows must take back exactly what it had put in.
TEST_F(Form1Test, PastedLineBreakStaysOutOfTheNameAndAFailedAddLeavesTheListingAsBefore) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  const std::vector<std::string> before = MainWindowListing();

  // The name is typed as empty so that the paste alone fills the box.
  TypeRecord({"", "2", "10", "11", "1999", "бухгалтер"});
  QApplication::clipboard()->setText(QString::fromUtf8("Петрова\nАнна"));
  Box("Edit1")->paste();
  EXPECT_EQ(BoxText("Edit1"), QString::fromUtf8("ПетроваАнна"));
  {
    // As above, 60 bytes of the second record fit before the write fails, and the file must go
    // back to its first 112 bytes.
    FileSizeLimit limit(112 + 60);
    Click("Button1");
  }
  EXPECT_NE(dialogs_.LastError().find("Ошибка записи в файл"), std::string::npos)
      << dialogs_.LastError();
  EXPECT_EQ(MainWindowListing(), before);
  EXPECT_EQ(ReadBytes(fileName), FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер")}));
}

// The targets are a folder and a file in a folder that does not exist. The error must leave the
// listing, which is then the sole copy of the results, as it was.
TEST_F(Form1Test, SaveResultsThatCannotWriteShowsAnErrorAndKeepsTheListing) {
  Form1->Memo1->Lines->Add("line");
  for (const std::string& target : {folder_.Path().string(), folder_.File("missing/r.txt")}) {
    SCOPED_TRACE(target);
    AnswerFileDialog(target);
    Click("Button4");
    EXPECT_NE(dialogs_.LastError().find("Не удалось сохранить файл"), std::string::npos)
        << dialogs_.LastError();
    EXPECT_EQ(MainWindowListing(), std::vector<std::string>{"line"});
  }
  // No entries at all: a failed save leaves neither a partial file nor a temporary one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 0);
}

// DataFileName is just a name, so the file can vanish between commands. The sort and the search
// must each report that and list nothing.
TEST_F(Form1Test, DataFileRemovedSinceItWasOpenedIsReportedByEveryReader) {
  const std::string fileName = folder_.File("staff.dat");
  CreateDataFile(fileName);
  AddRecord({"Иванов", "1", "2", "3", "2004", "инженер"});
  std::filesystem::remove(fileName);
  Click("Button3");
  Form1->RadioGroup1->SetItemIndex(1);
  // Set rather than clicked, so the box ends up ticked whatever its state was.
  Find<QCheckBox>("CheckBox1")->setChecked(true);
  for (const char* button : {"Button6", "Button8"}) {
    SCOPED_TRACE(button);
    dialogs_.messages.clear();
    Click(button);
    EXPECT_NE(dialogs_.LastError().find("не найден"), std::string::npos) << dialogs_.LastError();
    EXPECT_TRUE(MainWindowListing().empty());
  }
}

// The farewell belongs to the exit button and not to closing as such, so the close box must show
// no message.
TEST_F(Form1Test, ExitSaysGoodbyeAndClosesTheWindowWhileTheCloseBoxClosesItSilently) {
  struct Case {
    const char* way;
    std::function<void()> close;
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"Выход", [&] { Click("Button7"); }, {"Доброго дня!!!"}},
      {"close box", [&] { window_->close(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    // Shown again on each pass, because the way tried before has closed the window.
    window_->show();
    dialogs_.messages.clear();
    c.close();
    std::vector<std::string> shown;
    for (const DialogAnswers::Message& message : dialogs_.messages) shown.push_back(message.text);
    EXPECT_EQ(shown, c.messages);
    EXPECT_FALSE(window_->isVisible());
  }
}

// Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+Q do what a click on their buttons does, whether the focus is in
// a box or in the listing, and the buttons' tooltips show them.
TEST_F(Form1Test, ShortcutKeysActAsTheirButtonsWhereverTheFocusIs) {
  const std::string data =
      folder_.WriteFile("staff.dat", FileImage({MakeRecord("Иванов", 1, 2, 3, 2004, "инженер")}));
  const std::string results = folder_.File("results.txt");
  struct Case {
    const char* button;
    Qt::Key key;
    const char* keys;
    std::optional<std::string> answer;  // to the file dialog
  };
  const Case cases[] = {
      {"Button2", Qt::Key_N, "Ctrl+N", folder_.File("new.dat")},
      {"Button5", Qt::Key_O, "Ctrl+O", data},
      {"Button4", Qt::Key_S, "Ctrl+S", results},
      {"Button7", Qt::Key_Q, "Ctrl+Q", std::nullopt},
  };
  // All a command leaves behind that these buttons touch.
  struct Outcome {
    std::vector<std::string> dialogTitles;
    std::vector<std::string> messages;
    std::vector<std::string> listing;
    FilePath dataFile;
    std::string results;
    bool shown;
    bool operator==(const Outcome&) const = default;
  };
  // Puts the window, the file name, the listing and the results file back to one state, performs
  // the act and collects its outcome. Without the reset, traces of the click could pass for the
  // work of the keys.
  const auto run = [&](const Case& c, const std::function<void()>& act) {
    EXPECT_TRUE(ShowActive());
    DataFileName.clear();
    Form1->Memo1->Clear();
    Form1->Memo1->Lines->Add(Ansi("строка до команды"));
    // Removed so that a save has to make the file again; a file left by the previous run would
    // hide a key that did nothing.
    std::filesystem::remove(results);
    dialogs_.fileDialogTitles.clear();
    dialogs_.messages.clear();
    // Assigned rather than appended, so an answer that a command did not use is not left for the
    // next run.
    dialogs_.fileAnswers = {c.answer};
    act();
    // The initializers follow the order of Outcome's fields; the messages start empty and are
    // filled in below.
    Outcome outcome{dialogs_.fileDialogTitles,
                    {},
                    MainWindowListing(),
                    DataFileName,
                    std::filesystem::exists(results) ? ReadBytes(results) : "",
                    window_->isVisible()};
    for (const DialogAnswers::Message& message : dialogs_.messages) {
      outcome.messages.push_back(message.text);
    }
    return outcome;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Find(c.button)->toolTip(),
              Find<QAbstractButton>(c.button)->text() + " (" + c.keys + ")");
    const Outcome clicked = run(c, [&] { Click(c.button); });
    // The click did its command.
    EXPECT_FALSE(clicked.dialogTitles.empty() && clicked.messages.empty());
    for (const char* focus : {"Edit1", "Memo1"}) {
      SCOPED_TRACE(focus);
      const Outcome pressed = run(c, [&] { PressCtrl(focus, c.key); });
      EXPECT_TRUE(pressed == clicked)
          << testing::PrintToString(pressed.dialogTitles)
          << testing::PrintToString(pressed.messages) << testing::PrintToString(pressed.listing)
          << " shown " << pressed.shown;
    }
  }
}

}  // namespace
