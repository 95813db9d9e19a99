#pragma once

namespace kelpa::server {

// kelpa-server backup --db sqlite:PATH FILE   a consistent copy of a running service's database
// kelpa-server restore --db sqlite:PATH FILE  puts such a copy back (with the service stopped)
class BackupCommand {
public:
    // argv[0] is "backup" or "restore"; returns the exit code.
    static int run(int argc, char** argv);
};

}  // namespace kelpa::server
