#pragma once

// Settings of the whole process, made once at start-up before any file is written: a write
// past the file-size limit fails with "File too large" instead of ending the program.
void PrepareProcess();
