/*
 * rtffilter: converts Rich Text Format into the host's binary document format and back.
 *
 * The public interface: the three entry points, the records that cross the boundary, the
 * result codes and, on POSIX, the few host-side services a host needs to call the filter
 * (global memory blocks, file handles from descriptors, a host window callback).
 *
 * Every record is packed and little-endian; pointers and handles are 8 bytes (64-bit only).
 * This header is plain C and needs nothing else of the project.
 */
#ifndef RTFFILTER_RTFFILTER_H
#define RTFFILTER_RTFFILTER_H

#include <stddef.h>
#include <stdint.h>

#if defined(RTFFILTER_STATIC)
#define RTFFILTER_API
#elif defined(_WIN32)
#if defined(RTFFILTER_BUILDING)
#define RTFFILTER_API __declspec(dllexport)
#else
#define RTFFILTER_API __declspec(dllimport)
#endif
#else
#define RTFFILTER_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Handles as the host sees them: a global memory block, an open file, a window. */
typedef void *RtfGlobalHandle;
typedef void *RtfFileHandle;
typedef void *RtfWindowHandle;

/* The file handle that means "no file" (INVALID_HANDLE_VALUE). */
#define RTF_INVALID_FILE_HANDLE ((RtfFileHandle)(intptr_t)-1)

/* Result codes of VA_Vovuri and QV_Export. */
enum RtfFilterResult {
    RTF_SUCCESS = 0,          /* the call completed */
    RTF_BAD_INPUT = 1,        /* the input is missing, empty or not of the expected kind */
    RTF_BAD_STRUCTURE = 2,    /* the input's structure is malformed */
    RTF_OUT_OF_MEMORY = 3,    /* memory ran out */
    RTF_READ_FAILURE = 4,     /* no input source, or reading failed or came up short */
    RTF_WRITE_FAILURE = 5,    /* no usable output target, or writing failed or came up short */
    RTF_INTERNAL = 9,         /* an internal check failed or an unexpected exception occurred */
    RTF_VERSION_MISMATCH = 10 /* the interface or document version is not supported */
};

/* The version of the host document format and of the interface. */
#define RTF_HOST_FORMAT_VERSION 1800

/* Option bits of HostOptionsRec.optionBits. */
#define RTF_OPT_TITLE_BLOCK 0x80u        /* the title travels in HostOptionsRec.title */
#define RTF_OPT_HOST_LINKS 0x400u        /* read the host's own links, fields and bookmarks */
#define RTF_OPT_BACKCOLOR_FIELDS 0x800u  /* runs with a background colour become host fields */
#define RTF_OPT_NO_OBJECT_CONVERT 0x10000u
/* Word fields stay fields; a field nested in a kept field's instruction is held in that instruction
   as its own instruction text in braces, "{MERGEFIELD a}", and is written back as a nested field. */
#define RTF_OPT_KEEP_WORD_FIELDS 0x80000u
#define RTF_OPT_MERGE_FIELDS 0x100000u

#if defined(_MSC_VER)
#pragma pack(push, 1)
#define RTF_PACKED
#else
#define RTF_PACKED __attribute__((packed))
#endif

/* The import's in/out record: the caller's version in, the output block's handle out. */
typedef union RTF_PACKED ImportIoRec {
    uint16_t version;       /* in: the caller's interface version */
    RtfGlobalHandle output; /* out: the host document block (0 on failure) */
} ImportIoRec;

/* The options record (342 bytes) that the host may pass to both entry points. */
typedef struct RTF_PACKED HostOptionsRec {
    uint16_t version;               /*   0: interface version */
    uint8_t reserved2[2];           /*   2 */
    const uint16_t *documentPath;   /*   4: UTF-16, NUL-terminated: the folder that holds the document
                                           (not the file's own path); linked files are looked for in it */
    const uint16_t *linkBase;       /*  12: UTF-16: base location for links */
    uint32_t pageWidth;             /*  20: twips */
    uint32_t pageHeight;            /*  24: twips */
    int16_t marginLeft;             /*  28: twips */
    int16_t marginTop;              /*  30 */
    int16_t marginRight;            /*  32 */
    int16_t marginBottom;           /*  34 */
    RtfGlobalHandle title;          /*  36: global block, UTF-16 NUL-terminated title */
    uint32_t backgroundColor;       /*  44: 0x00BBGGRR; 0x80000000 = none */
    uint32_t reserved48;            /*  48: written back as 0 by the import */
    uint8_t reserved52[142];        /*  52 */
    uint32_t optionBits;            /* 194: RTF_OPT_* */
    uint8_t reserved198[12];        /* 198 */
    const uint16_t *furtherLinkBase;/* 210: UTF-16: a further base location for links */
    uint8_t reserved218[42];        /* 218 */
    RtfWindowHandle ownerWindow;    /* 260: the host's owner window */
    uint8_t reserved268[46];        /* 268 */
    const uint16_t *keptFieldNames; /* 314: UTF-16 names, each NUL-terminated, ending with an empty one */
    uint8_t reserved322[20];        /* 322 */
} HostOptionsRec;

/* What GetFilterInfo reports (at most 56 bytes; the first field is the caller's size). */
typedef struct RTF_PACKED FilterInfoRec {
    uint32_t size;           /* in: the record's size; out: the bytes filled */
    uint32_t importVersion;  /* 1800 */
    uint32_t exportVersion;  /* 1800 */
    uint32_t capability;     /* 1 */
    uint16_t values[5];      /* 4, 0, 31, 32, 300 */
    uint8_t reserved[30];
} FilterInfoRec;

#if defined(_MSC_VER)
#pragma pack(pop)
#endif

/* Reads RTF (from a global block, else an open file, else a text pointer) into a host document. */
RTFFILTER_API int16_t VA_Vovuri(RtfGlobalHandle rtfBlock, RtfFileHandle file, const char *text,
                                ImportIoRec *io, HostOptionsRec *options, uint32_t flags);

/* Writes a host document as RTF to a file (from its current position) or into a new global block. */
RTFFILTER_API int16_t QV_Export(RtfGlobalHandle document, RtfFileHandle file, RtfGlobalHandle *result,
                                HostOptionsRec *options, uint32_t *byteCount);

/* Fills the caller's capabilities record. */
RTFFILTER_API void GetFilterInfo(FilterInfoRec *info);

#if !defined(_WIN32)
/*
 * Host-side services (POSIX). On Windows a host uses the system's own global memory,
 * file handles and windows.
 */

/* Global memory flags. */
#define RTF_GMEM_MOVEABLE 0x0002u
#define RTF_GMEM_ZEROINIT 0x0040u
#define RTF_GMEM_INVALID_HANDLE 0x8000u

RTFFILTER_API RtfGlobalHandle RtfGlobalAlloc(uint32_t flags, uint64_t size);
RTFFILTER_API void *RtfGlobalLock(RtfGlobalHandle block);
RTFFILTER_API int RtfGlobalUnlock(RtfGlobalHandle block);
RTFFILTER_API uint64_t RtfGlobalSize(RtfGlobalHandle block);
RTFFILTER_API uint32_t RtfGlobalFlags(RtfGlobalHandle block);
/* Returns 0 when freed, the handle itself when it was not a live block. */
RTFFILTER_API RtfGlobalHandle RtfGlobalFree(RtfGlobalHandle block);
/* The number of global blocks alive now (hosts and tests use it to find leaks). */
RTFFILTER_API size_t RtfGlobalLiveBlocks(void);

/* A file handle for an open descriptor; the descriptor stays the host's. */
RTFFILTER_API RtfFileHandle RtfFileFromDescriptor(int fd);

/* The host window: the filter sends it queries while it sizes text frames. */
typedef intptr_t (*RtfHostWindowProc)(RtfWindowHandle window, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam, void *context);
RTFFILTER_API int RtfRegisterHostWindow(RtfWindowHandle window, RtfHostWindowProc proc, void *context);
RTFFILTER_API void RtfUnregisterHostWindow(RtfWindowHandle window);
#endif

#ifdef __cplusplus
}
#endif

#endif /* RTFFILTER_RTFFILTER_H */
