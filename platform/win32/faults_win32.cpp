// Hardware faults during a call on Windows: an access violation, a stack overflow or any other
// structured exception that leaves body unhandled ends body, and the call answers 9.
//
// How: body runs inside rtffilter_guarded_call, a small function whose unwind information names
// rtffilter_fault_frame_handler as its exception handler. The system asks that handler only when
// no frame nearer to the fault (a system DLL guarding its own probe, say) has taken the exception.
// The handler then resumes the thread (RtlRestoreContext) at the end of rtffilter_guarded_call
// with the result 9, on the stack and with the non-volatile registers, control words and direction
// flag that the function had on entry. The frames between the fault and the guarded call are
// abandoned, not unwound: their destructors do not run, and what they owned stays allocated.
// C++ exceptions of this compiler are left alone; body catches all of them itself. No state of
// the thread or the process is changed outside a fault, so there is nothing to restore.
#include <windows.h>

#include <cxxabi.h>
#include <malloc.h>

#include "platform/faults.h"

namespace {

// What the handler tells the caller; lives on the caller's stack for the duration of the call.
struct FaultRecord {
  DWORD faulted;
  DWORD code;
};

// The C++ runtime's per-thread exception state (Itanium C++ ABI, __cxa_eh_globals).
struct EhGlobals {
  void* caughtExceptions;
  unsigned int uncaughtExceptions;
};

constexpr DWORD kGccThrow = 0x20474343;   // a C++ exception thrown by this compiler's runtime
constexpr DWORD kGccUnwind = 0x21474343;  // its collided-unwind and forced-unwind codes
constexpr DWORD kGccForced = 0x22474343;

}  // namespace

extern "C" {
// Calls body(argument); answers 9 instead when the handler ended body. record is where the handler
// reports the exception code.
int32_t rtffilter_guarded_call(int32_t (*body)(void*), void* argument, FaultRecord* record);
// The resume point inside rtffilter_guarded_call.
extern char rtffilter_guarded_recover[];
}

// Frame layout of rtffilter_guarded_call after its prologue (rsp is its establisher frame):
//   0..31 home space of the call, 32..191 xmm6-xmm15, 192 the fault record, 200 mxcsr, 204 the x87
//   control word; above them the eight pushed registers and the return address.
asm(R"(
    .text
    .p2align 4
    .globl rtffilter_guarded_call
    .def rtffilter_guarded_call; .scl 2; .type 32; .endef
    .seh_proc rtffilter_guarded_call
rtffilter_guarded_call:
    pushq %rbp
    .seh_pushreg %rbp
    pushq %rbx
    .seh_pushreg %rbx
    pushq %rsi
    .seh_pushreg %rsi
    pushq %rdi
    .seh_pushreg %rdi
    pushq %r12
    .seh_pushreg %r12
    pushq %r13
    .seh_pushreg %r13
    pushq %r14
    .seh_pushreg %r14
    pushq %r15
    .seh_pushreg %r15
    subq $216, %rsp
    .seh_stackalloc 216
    movaps %xmm6, 32(%rsp)
    .seh_savexmm %xmm6, 32
    movaps %xmm7, 48(%rsp)
    .seh_savexmm %xmm7, 48
    movaps %xmm8, 64(%rsp)
    .seh_savexmm %xmm8, 64
    movaps %xmm9, 80(%rsp)
    .seh_savexmm %xmm9, 80
    movaps %xmm10, 96(%rsp)
    .seh_savexmm %xmm10, 96
    movaps %xmm11, 112(%rsp)
    .seh_savexmm %xmm11, 112
    movaps %xmm12, 128(%rsp)
    .seh_savexmm %xmm12, 128
    movaps %xmm13, 144(%rsp)
    .seh_savexmm %xmm13, 144
    movaps %xmm14, 160(%rsp)
    .seh_savexmm %xmm14, 160
    movaps %xmm15, 176(%rsp)
    .seh_savexmm %xmm15, 176
    .seh_endprologue
    movq %r8, 192(%rsp)
    stmxcsr 200(%rsp)
    fnstcw 204(%rsp)
    movq %rcx, %rax
    movq %rdx, %rcx
    callq *%rax
    nop
    jmp 1f
    .globl rtffilter_guarded_recover
rtffilter_guarded_recover:
    cld
    fninit
    fldcw 204(%rsp)
    ldmxcsr 200(%rsp)
    movl $9, %eax
1:
    movaps 32(%rsp), %xmm6
    movaps 48(%rsp), %xmm7
    movaps 64(%rsp), %xmm8
    movaps 80(%rsp), %xmm9
    movaps 96(%rsp), %xmm10
    movaps 112(%rsp), %xmm11
    movaps 128(%rsp), %xmm12
    movaps 144(%rsp), %xmm13
    movaps 160(%rsp), %xmm14
    movaps 176(%rsp), %xmm15
    addq $216, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rdi
    popq %rsi
    popq %rbx
    popq %rbp
    ret
    .seh_handler rtffilter_fault_frame_handler, @except
    .seh_endproc
)");

// The language handler of rtffilter_guarded_call. Asked during the search for a handler, it takes
// every structured exception except the C++ runtime's own and resumes at rtffilter_guarded_recover.
extern "C" __attribute__((used)) EXCEPTION_DISPOSITION rtffilter_fault_frame_handler(EXCEPTION_RECORD* exception,
                                                                                    void* establisherFrame,
                                                                                    CONTEXT* context, void*) {
  if (exception->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) return ExceptionContinueSearch;
  DWORD code = exception->ExceptionCode;
  if (code == kGccThrow || code == kGccUnwind || code == kGccForced) return ExceptionContinueSearch;
  auto* frame = static_cast<unsigned char*>(establisherFrame);
  FaultRecord* record = *reinterpret_cast<FaultRecord**>(frame + 192);
  record->faulted = 1;
  record->code = code;
  context->Rsp = reinterpret_cast<DWORD64>(frame);
  context->Rip = reinterpret_cast<DWORD64>(rtffilter_guarded_recover);
  // Installed directly rather than by answering "continue execution": the system refuses to continue
  // after a noncontinuable exception (C++ exceptions of other compilers, RaiseException with
  // EXCEPTION_NONCONTINUABLE) and would raise another one instead.
  RtlRestoreContext(context, nullptr);
  return ExceptionContinueSearch;  // not reached
}

namespace plat {

int32_t RunWithFaultTranslation(int32_t (*body)(void* argument), void* argument) {
  // A fault inside a catch block or during a throw abandons a C++ exception in flight; the thread's
  // record of caught and uncaught exceptions goes back to what it was before the call.
  auto* eh = reinterpret_cast<EhGlobals*>(abi::__cxa_get_globals());
  EhGlobals saved = *eh;
  FaultRecord record{0, 0};
  int32_t result = rtffilter_guarded_call(body, argument, &record);
  if (record.faulted) {
    *eh = saved;
    // The overflow used up the guard page; put it back so that the next overflow faults again.
    if (record.code == static_cast<DWORD>(EXCEPTION_STACK_OVERFLOW)) _resetstkoflw();
    result = 9;
  }
  return result;
}

}  // namespace plat
