// Build-time helper: reads a dialog template and writes a header of its
// controls' symbolic names and ids, so the procedure and the tests take
// each id from the template instead of repeating the number.
#include "platform/dialogs/dlgtemplate.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: pixsav-dlgids TEMPLATE.dlg TEMPLATE-ID OUT.h\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string strText((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CDialogTemplate dialogTemplate;
    CString strError;
    if (!in || !ParseDialogTemplate(strText.data(), strText.size(), &dialogTemplate, &strError)) {
        std::cerr << argv[1] << ": " << (in ? strError : CString("cannot be read")) << "\n";
        return 1;
    }
    std::ostringstream out;
    out << "// Control ids of dialog template " << argv[2] << ", made at build time from its text form by\n"
        << "// pixsav-dlgids; the template is where they are changed.\n"
        << "#pragma once\n\n";
    for (const CDialogItemTemplate& item : dialogTemplate.m_items) {
        // A control without an id is named only for the template's own lines.
        if (!item.m_strName.empty() && item.m_nId != -1) {
            out << "constexpr int " << item.m_strName << " = " << item.m_nId << ";\n";
        }
    }
    std::ofstream file(argv[3], std::ios::binary);
    file << out.str();
    if (!file.flush()) {
        std::cerr << argv[3] << ": cannot be written\n";
        return 1;
    }
    return 0;
}
