/*
 * A Windows host in C: it loads the filter DLL at run time, finds the entry points by ordinal as the
 * word processor does, and imports a small RTF file from a text pointer, a global block and a file
 * handle. Usage: win_smoke PATH-TO-DLL FILE.rtf. Exit status 0 when every check holds.
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <windows.h>

#include <rtffilter/rtffilter.h>

/* A caller names one source, a global block, a file handle or a text pointer, and passes NULL or
   RTF_INVALID_FILE_HANDLE for the other two. */
typedef int16_t (*ImportFn)(RtfGlobalHandle, RtfFileHandle, const char *, ImportIoRec *, HostOptionsRec *,
                            uint32_t);
typedef int16_t (*ExportFn)(RtfGlobalHandle, RtfFileHandle, RtfGlobalHandle *, HostOptionsRec *, uint32_t *);
typedef void (*InfoFn)(FilterInfoRec *);
/* The one function type that converts to and from every other without a warning. */
typedef void (*AnyFn)(void);

/* Counted by check over both rounds, and turned into the exit status at the end of main. */
static int failures = 0;

/* A failed check is only counted and the run goes on, so a caller must still test a pointer itself
   before using it. */
static void check(int ok, const char *what) {
    printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok) failures++;
}

/* MAKEINTRESOURCEA packs the number into the name argument, which GetProcAddress then takes as an
   ordinal. The result is NULL when the DLL exports nothing under it. */
static FARPROC by_ordinal(HMODULE dll, WORD ordinal) { return GetProcAddress(dll, MAKEINTRESOURCEA(ordinal)); }

/* Returns the whole file in a buffer the caller frees, or NULL when it cannot be opened or read in
   full. A 0 is put after the last byte so the buffer also works as a C string; *size does not
   count it. */
static char *read_file(const char *path, size_t *size) {
    /* Binary mode keeps line ends untranslated, so the length from ftell matches the count fread
       returns. */
    FILE *f = fopen(path, "rb");
    char *bytes;
    long n;
    if (f == NULL) return NULL;
    fseek(f, 0, SEEK_END);
    n = ftell(f);
    fseek(f, 0, SEEK_SET);
    bytes = (char *)malloc((size_t)n + 1);
    if (bytes != NULL && fread(bytes, 1, (size_t)n, f) != (size_t)n) {
        free(bytes);
        bytes = NULL;
    }
    fclose(f);
    if (bytes != NULL) bytes[n] = 0;
    *size = (size_t)n;
    return bytes;
}

/* A host document: at least the 14-byte header, the interface version first. */
static int is_host_document(RtfGlobalHandle block) {
    SIZE_T size;
    const unsigned char *doc;
    int ok;
    if (block == NULL) return 0;
    size = GlobalSize(block);
    doc = (const unsigned char *)GlobalLock(block);
    /* The order matters: the lock and the size are tested before any byte is read. The version is
       compared low byte first. */
    ok = doc != NULL && size >= 14 && doc[0] == (RTF_HOST_FORMAT_VERSION & 0xFF) &&
         doc[1] == (RTF_HOST_FORMAT_VERSION >> 8);
    if (doc != NULL) GlobalUnlock(block);
    return ok;
}

/* Every import starts from a zeroed record with the version set, so an output handle found
   afterwards comes from that call and not from the one before. */
static void import_checks(ImportFn import, const char *text, size_t size, const char *path) {
    ImportIoRec io;
    int16_t result;
    HGLOBAL block;
    HANDLE file;
    char *p;

    memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    /* No length goes with the text; it ends at the 0 that read_file appended. */
    result = import(NULL, RTF_INVALID_FILE_HANDLE, text, &io, NULL, 0);
    check(result == RTF_SUCCESS && is_host_document(io.output), "import from a text pointer");
    /* GlobalFree returns NULL on success, so this also shows that the output is a global block the
       host may release. */
    if (io.output != NULL) check(GlobalFree(io.output) == NULL, "the host frees the returned block");

    block = GlobalAlloc(GMEM_MOVEABLE, size);
    /* A movable block is reached through its handle, so it is locked for the copy and unlocked
       before the handle is passed on. It holds exactly size bytes, without the closing 0. */
    p = block != NULL ? (char *)GlobalLock(block) : NULL;
    if (p != NULL) {
        memcpy(p, text, size);
        GlobalUnlock(block);
    }
    memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    result = import(block, RTF_INVALID_FILE_HANDLE, NULL, &io, NULL, 0);
    check(result == RTF_SUCCESS && is_host_document(io.output), "import from a global block");
    /* Must run before the block is freed below: a handle that import had released would show up
       here as invalid or with another size. */
    check(block != NULL && GlobalFlags(block) != GMEM_INVALID_HANDLE && GlobalSize(block) == size,
          "the input block is left to the host");
    if (io.output != NULL) GlobalFree(io.output);
    if (block != NULL) GlobalFree(block);

    file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    /* If the file did not open, -1 stands in for the result, so the next check reports a failure
       and import is not called with a bad handle. */
    result = file == INVALID_HANDLE_VALUE ? -1 : import(NULL, file, NULL, &io, NULL, 0);
    check(result == RTF_SUCCESS && is_host_document(io.output), "import from a file handle");
    if (io.output != NULL) GlobalFree(io.output);
    /* The file handle, like the input block, is released here by the side that opened it. */
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);

    memset(&io, 0, sizeof io);
    io.version = RTF_HOST_FORMAT_VERSION;
    result = import(NULL, RTF_INVALID_FILE_HANDLE, "plain text", &io, NULL, 0);
    check(result == RTF_BAD_INPUT && io.output == NULL, "text that is not RTF gives 1");

    memset(&io, 0, sizeof io);
    io.version = 1700;
    result = import(NULL, RTF_INVALID_FILE_HANDLE, text, &io, NULL, 0);
    check(result == RTF_VERSION_MISMATCH, "an old interface version gives 10");
}

/* Exit status 2 means wrong arguments or an unreadable file, 1 a failed check or a DLL that cannot
   be used. The RTF text is read once and serves both rounds. */
int main(int argc, char **argv) {
    HMODULE dll;
    FARPROC at5, at6, at7;
    ImportFn import;
    ExportFn export_;
    InfoFn info_fn;
    FilterInfoRec info;
    char *text;
    size_t size = 0;
    int round;

    if (argc != 3) {
        fprintf(stderr, "usage: win_smoke PATH-TO-DLL FILE.rtf\n");
        return 2;
    }
    text = read_file(argv[2], &size);
    if (text == NULL) {
        fprintf(stderr, "win_smoke: cannot read %s\n", argv[2]);
        return 2;
    }

    /* Twice: unloading destroys the private heap, loading again makes a new one. */
    for (round = 0; round < 2; ++round) {
        /* Loading and looking up are repeated in each round, since addresses from the first load
           are not valid after FreeLibrary. */
        dll = LoadLibraryA(argv[1]);
        check(dll != NULL, "LoadLibraryA loads the DLL");
        if (dll == NULL) return 1;

        at5 = by_ordinal(dll, 5);
        at6 = by_ordinal(dll, 6);
        at7 = by_ordinal(dll, 7);
        check(at5 != NULL && at6 != NULL && at7 != NULL, "ordinals 5, 6 and 7 resolve");
        check(by_ordinal(dll, 4) == NULL && by_ordinal(dll, 8) == NULL, "no ordinal beside 5, 6 and 7");
        check(at5 == GetProcAddress(dll, "VA_Vovuri") && at6 == GetProcAddress(dll, "QV_Export") &&
                  at7 == GetProcAddress(dll, "GetFilterInfo"),
              "the names are the same entry points");
        import = (ImportFn)(AnyFn)at5;
        /* The cast goes through AnyFn because FARPROC and the real signature differ. */
        export_ = (ExportFn)(AnyFn)at6;
        info_fn = (InfoFn)(AnyFn)at7;
        if (import == NULL || export_ == NULL || info_fn == NULL) return 1;

        /* The fill makes a field the function leaves alone differ from the expected values, the
           expected 0 in values[1] included. The size goes in as 100 and must come back as 56. */
        memset(&info, 0xCC, sizeof info);
        info.size = 100;
        info_fn(&info);
        check(info.size == 56 && info.importVersion == 1800 && info.exportVersion == 1800 && info.capability == 1 &&
                  info.values[0] == 4 && info.values[1] == 0 && info.values[2] == 31 && info.values[3] == 32 &&
                  info.values[4] == 300,
              "GetFilterInfo fills 56 bytes");

        {
            char generator[64] = "";
            /* LoadStringA returns the length without the closing 0: 8 characters, a blank and 12
               more make 21. */
            check(LoadStringA(dll, 1, generator, sizeof generator) == 21 &&
                      strcmp(generator, "DU_DOR32 19.0.542.500") == 0,
                  "the DLL carries the generator text as string 1");
        }

        import_checks(import, text, size, argv[2]);

        /* With every argument empty the call must return an error code instead of crashing the
           host. */
        check(export_(NULL, RTF_INVALID_FILE_HANDLE, NULL, NULL, NULL) != RTF_SUCCESS,
              "QV_Export without a document reports a failure");

        /* A non-zero result means success. The function pointers taken in this round must not be
           called past this point. */
        check(FreeLibrary(dll) != 0, "FreeLibrary unloads the DLL");
    }
    free(text);
    printf("%s\n", failures == 0 ? "win_smoke: all checks hold" : "win_smoke: checks failed");
    return failures == 0 ? 0 : 1;
}
