/*
 * Builds the about box texts; the IP core and the board stay "?" until the project reports a valid
 * connection.
 */
#include "app/main/AboutText.h"

#include "app/model/VexoTypes.h"
#include "app/model/constants.h"

AboutTexts AboutBoxTexts(const ProjectType &project) {
    AboutTexts texts{SoftwareVersion, "?", "?"};
    if (project.IpVersionValid == 1) {
        const unsigned minor = project.IpVersion[2];
        // Major 3, minor 5 gives "3.05".
        texts.IpCore =
            std::to_string(project.IpVersion[0]) + (minor < 10 ? ".0" : ".") + std::to_string(minor);
    }
    if (project.QlbConnected == 1) texts.Qlb = project.QlbVersion;
    return texts;
}
