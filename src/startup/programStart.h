// The start-up registrations of the main program: every table through which
// a lower layer calls a higher one is filled here, in one place, so that the
// main program and the tests and benchmarks that need the real readers and
// the catalog layers all start the same way.
//
// programRegister(programKind::orvisto) makes the registrations both
// programs make to read files (generator/readerStart.h: the options
// record's answers, the picture layer, the RAW paths, the readers' texts,
// the tools' hooks, the readers' table), then the catalog layers': the
// database's upcalls and its verification, the BLOB engine, the catalog
// files, the drive engine, the auto-update list, the readers' entries of the database's reader
// table with the stored previews, the scan's generator and reader hooks and
// its archive listers.
// programRegister(programKind::fennick) makes only the first part, as
// Fennick's start does; Fennick's executable calls readersRegister itself
// and links none of the catalog layers.
//
// Meant to run once, on the main thread, before any worker starts; running
// it again changes nothing.
#pragma once
#include "generator/readerStart.h"

void programRegister(programKind kind);
