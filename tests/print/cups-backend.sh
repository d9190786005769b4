#!/bin/sh
# A CUPS backend for the tests' own print server: instead of a printer, a folder (the path of the
# device URI, trivelnik-test:/folder) receives each job as <id>.pdf, the document as the filters
# left it, and <id>.job, its queue, title, copies and options (argv[5]) as name=value lines.
# The .job file is written last, so a job whose .job file exists is complete.
#
# usage (by cupsd): backend job-id user title copies options [file]

if [ $# -eq 0 ]; then
    echo 'direct trivelnik-test "Unknown" "Trivelnik test backend"'
    exit 0
fi
if [ $# -lt 5 ]; then
    echo "ERROR: usage: $0 job-id user title copies options [file]" >&2
    exit 1
fi

umask 022
folder=${DEVICE_URI#*:}
job=$1
if [ -n "$6" ]; then
    cat "$6" >"$folder/$job.pdf" || exit 1
else
    cat >"$folder/$job.pdf" || exit 1
fi
{
    printf 'queue=%s\n' "$PRINTER"
    printf 'title=%s\n' "$3"
    printf 'copies=%s\n' "$4"
    printf 'options=%s\n' "$5"
} >"$folder/$job.tmp" || exit 1
mv "$folder/$job.tmp" "$folder/$job.job" || exit 1
exit 0
