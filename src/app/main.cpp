/*
 * Builds the clinic application from the command line and returns whatever Startup::run returns as
 * the process exit status.
 */
#include "app/Startup.h"

#include "app/ClinicApplication.h"

int main(int argc, char **argv)
{
    ClinicApplication app(argc, argv);
    return Startup::run(app);
}
