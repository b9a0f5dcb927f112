// The programs the demo server offers and the names of their archives.
#include "DemoCatalogue.h"

namespace velmar::demo {

// Built on first call and shared after that. The order here sets the order of the archives and of
// the index keys, and number is the key suffix: "21" gives "Version21" and "description21".
const std::vector<DemoProgram>& DemoPrograms() {
  static const std::vector<DemoProgram> programs = {
      {"Velmar", "21", "url22", "url21", "5.2.1", "Zeugnisbemerkungen mit neuen Bausteinen für die Klassen 5 bis 10."},
      {"Quindel", "41", "url42", "url41", "3.0.4", "Kompetenzen und Fehlzeiten: Ausdruck für ganze Kurse."},
      {"Lomesta", "13", "url14", "url13", "2.7", "Schnellere Übersicht über alle Schüler eines Jahrgangs."},
      {"Sarvik", "39", "url40", "url39", "1.9.3", "Pläne für Klausuren und mündliche Prüfungen, Ferien 2017."},
      {"Fennick", "60", "url61", "url60", "4.1", "Kompetenzraster mit Vorlagen zum Ausfüllen."},
  };
  return programs;
}

// For a downloadName "Lomesta", these give "LomestaMac.zip" and "Lomesta.zip", the files BuildAll
// writes and the index names.
std::string MacArchiveName(const DemoProgram& program) { return std::string(program.downloadName) + "Mac.zip"; }

std::string WindowsArchiveName(const DemoProgram& program) { return std::string(program.downloadName) + ".zip"; }

}  // namespace velmar::demo
