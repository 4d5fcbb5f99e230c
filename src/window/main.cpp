#include "platform/application.h"
#include "window/unit1.h"

int main(int argc, char** argv) {
  try {
    Application->Initialize(argc, argv, PERSONNEL_APP_ID);
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const Exception& error) {
    Application->ShowException(error);
  } catch (...) {
    Application->ShowException(Exception(""));
  }
  return 0;
}
