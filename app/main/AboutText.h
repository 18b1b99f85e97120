#pragma once
// The values of the about box, from the project's hardware connection.

#include <string>

struct ProjectType;

struct AboutTexts {
    std::string Software; // SoftwareVersion
    std::string IpCore;   // "3.05" for debug IP 3.5; "?" before a connection
    std::string Qlb;      // the board's firmware version; "?" before a connection
};

AboutTexts AboutBoxTexts(const ProjectType &project);
