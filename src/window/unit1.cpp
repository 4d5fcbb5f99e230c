#include "window/unit1.h"

#include <filesystem>
#include <optional>
#include <type_traits>

#include "data/data_file.h"
#include "data/record_line.h"
#include "platform/widgets/command_runner.h"
#include "processing/searching.h"
#include "processing/sorting.h"

TForm1* Form1 = nullptr;
FilePath DataFileName;
EmployeeRecord CurrentRecord{};

namespace {

// A box's text with the box's name, which a refusal of the text gives.
BoxText TextOf(const TEdit& box) { return {box.GetText(), box.AccessibleName()}; }

StartDateKey SearchKeyOf(const TForm1& form) {
  return {.Day = TextOf(*form.Edit5), .Month = TextOf(*form.Edit8), .Year = TextOf(*form.Edit9)};
}

template <class Dialog>
Dialog* DialogFromDesign(Dialog& dialog, const FileDialogDesign& design) {
  dialog.DefaultExt = Ansi(design.DefaultExt);
  dialog.Filter = Ansi(design.Filter);
  return &dialog;
}

// A file's name without its folder, as a listener hears it.
AnsiString BaseName(const FilePath& fileName) {
  return DisplayFileName(std::filesystem::path(fileName).filename().string());
}

AnsiString RecordCount(std::uint64_t records) {
  return CountedNoun(records, Ansi("запись"), Ansi("записи"), Ansi("записей"));
}

// What a search tells a listener: how many it listed, or the listing's own words for none.
AnsiString SearchResult(int found) {
  return found > 0 ? Ansi("Найдено: ") + RecordCount(static_cast<std::uint64_t>(found))
                   : Ansi("Такого человека нет в Вашей корпорации");
}

// What an add tells a listener: the record's name, where it has one to say.
AnsiString AddedRecord(const EmployeeRecord& record) {
  const AnsiString name = FullNameText(record);
  if (name.find_first_not_of(' ') == AnsiString::npos) return Ansi("Добавлена запись");
  return Ansi("Добавлена запись: ") + name;
}

}  // namespace

TForm1::TForm1() : TForm(Form1Design) {
  OpenDialog1 = DialogFromDesign(openDialog_, OpenDialog1Design);
  SaveDialog1 = DialogFromDesign(saveDialog_, SaveDialog1Design);
  for (const ControlRow& row : Form1Controls()) {
    std::visit(
        [this, &row](auto slot) {
          using Control = std::remove_pointer_t<std::remove_reference_t<decltype(this->*slot)>>;
          Control* control = Insert<Control>(row.Design);
          this->*slot = control;
          if constexpr (requires { control->OnClick; }) {
            if (auto onClick = row.OnClick) {
              control->OnClick = [this, onClick] { (this->*onClick)(); };
            }
          }
        },
        row.Slot);
  }
  ApplyTabOrder();
  TieLabels();
  OnFilesDropped = [this](const std::vector<FilePath>& files) { FormFilesDropped(files); };
  FormCreate();
}

void TForm1::FormCreate() {
  Edit1->SetText("");
  Edit2->SetText("");
  Edit3->SetText("");
  Edit4->SetText("");
  Edit5->SetText("");
  Edit6->SetText("");
  Edit7->SetText("");
  Memo1->Clear();
}

// "Добавить": the file is opened (and so created) before the boxes are read, as users of the
// program know it: a box that is not a number still leaves the file behind, empty if it was new.
void TForm1::Button1Click() {
  DataFile file = DataFile::OpenForAppend(DataFileName);
  RecordFromTexts(CurrentRecord, {.FullName = TextOf(*Edit1),
                                  .Department = TextOf(*Edit2),
                                  .Day = TextOf(*Edit3),
                                  .Month = TextOf(*Edit6),
                                  .Year = TextOf(*Edit7),
                                  .Position = TextOf(*Edit4)});
  const int listedBefore = Memo1->Lines->Count();
  ShowRecord(CurrentRecord, Memo1->Lines);
  try {
    file.Append(CurrentRecord);
  } catch (...) {
    // The record did not reach the file, so what it listed must not stay as if it had: back to
    // the count before, since a text with a line break lists as more than one line.
    while (Memo1->Lines->Count() > listedBefore) Memo1->Lines->Delete(Memo1->Lines->Count() - 1);
    throw;
  }
  Announce(AddedRecord(CurrentRecord));
  Edit1->SetText("");
  Edit2->SetText("");
  Edit3->SetText("");
  Edit4->SetText("");
}

// "Создать"
void TForm1::Button2Click() {
  OpenDialog1->Title = Ansi("Создать новый файл");
  OpenDialog1->AcceptCaption = Ansi("Создать");
  if (!OpenDialog1->Execute()) return;
  DataFileName = OpenDialog1->FileName;
  try {
    DataFile::CreateEmpty(DataFileName);
  } catch (const EInOutError&) {
    ShowMessage(Ansi("Ошибка создания ФАЙЛА!"));
    return;
  }
  Memo1->Lines->Add(Ansi("Создали новый файл: ") + DisplayFileName(DataFileName));
  Announce(Ansi("Создали новый файл: ") + BaseName(DataFileName));
}

// "Очистить Memo"
void TForm1::Button3Click() {
  Memo1->Clear();
  Announce(Ansi("Результаты очищены"));
}

// "Сохранить результаты"
void TForm1::Button4Click() {
  SaveDialog1->Title = Ansi("Сохранить файл результатов");
  if (!SaveDialog1->Execute()) return;
  Memo1->Lines->SaveToFile(SaveDialog1->FileName,
                           SaveDialog1->FilterIndex == SaveDialog1Design.Utf8FilterIndex
                               ? TextFileEncoding::Utf8
                               : TextFileEncoding::Windows1251);
  const int lines = Memo1->Lines->Count();
  Announce(Ansi("Сохранено в ") + BaseName(SaveDialog1->FileName) + Ansi(": ") +
           CountedNoun(static_cast<std::uint64_t>(lines), Ansi("строка"), Ansi("строки"),
                       Ansi("строк")));
}

// "Открыть"
void TForm1::Button5Click() {
  OpenDialog1->Title = Ansi("Открыть файл");
  OpenDialog1->AcceptCaption = Ansi("Открыть");
  if (!OpenDialog1->Execute()) return;
  OpenDataFile(OpenDialog1->FileName);
}

void TForm1::OpenDataFile(const FilePath& fileName) {
  // A cancelled open leaves the former data file in use; a failed one keeps the chosen name.
  OnCommandCancelled([former = DataFileName] { DataFileName = former; });
  DataFileName = fileName;
  std::optional<DataFile> file;
  try {
    file.emplace(DataFile::OpenForReading(DataFileName));
  } catch (const EInOutError&) {
    ShowMessage(Ansi("Ошибка открытия ФАЙЛА!"));
    return;
  }
  Memo1->Lines->Add(Ansi("--------- Все сведения ---------"));
  std::uint64_t listed = 0;
  for (; file->ReadNext(CurrentRecord); ++listed) ShowRecord(CurrentRecord, Memo1->Lines);
  Announce(Ansi("Все сведения: ") + RecordCount(listed));
}

void TForm1::FormFilesDropped(const std::vector<FilePath>& files) {
  if (files.size() != 1) {
    ShowMessage(
        Ansi("Перетащите в окно один файл данных: из нескольких файлов не открыт ни один."));
    return;
  }
  OpenDataFile(files.front());
}

// "Выполнить"
void TForm1::Button6Click() {
  switch (RadioGroup1->ItemIndex()) {
    case 0:
      Announce(Ansi("Отсортировано методом прямого выбора: ") +
               RecordCount(StraightSelectionSort(DataFileName, Memo1->Lines)));
      break;
    case 1:
      Announce(Ansi("Отсортировано методом QuickSort: ") +
               RecordCount(QuickSort(DataFileName, Memo1->Lines)));
      break;
    default:
      Announce(Ansi("Способ сортировки не выбран"));
      break;
  }
}

// "Выход"
void TForm1::Button7Click() {
  ShowMessage(Ansi("Доброго дня!!!"));
  Close();
}

// "Найти" of the linear search
void TForm1::Button8Click() {
  Announce(SearchResult(LinearSearch(DataFileName, SearchKeyOf(*this), Memo1->Lines)));
}

// "Найти" of the binary search
void TForm1::Button9Click() {
  Announce(SearchResult(BinarySearch(DataFileName, SearchKeyOf(*this), Memo1->Lines)));
}

// "Линейный поиск:"
void TForm1::CheckBox1Click() {
  Edit5->SetVisible(CheckBox1->Checked());
  Button8->SetVisible(CheckBox1->Checked());
}

// "Двоичный поиск"
void TForm1::CheckBox2Click() {
  Edit5->SetVisible(CheckBox2->Checked());
  Button9->SetVisible(CheckBox2->Checked());
}
