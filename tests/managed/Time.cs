// Time arithmetic through the FbxTime and FbxTimeSpan value objects: 64-bit
// counts, out-parameters, an 8-bit character result, texts, and every new
// object freed through its "delete_" export.
using System;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [DllImport(Lib, EntryPoint = P + "new_FbxTime___")] public static extern IntPtr new_FbxTime();
    [DllImport(Lib, EntryPoint = P + "delete_FbxTime___")] public static extern void delete_FbxTime(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromRaw___")] public static extern IntPtr FbxTime_FromRaw(long raw);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromMilliSeconds___")] public static extern IntPtr FbxTime_FromMilliSeconds(long ms);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromSecondDouble___")] public static extern IntPtr FbxTime_FromSecondDouble(double seconds);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromFrame__SWIG_0___")] public static extern IntPtr FbxTime_FromFrame(long frames, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromTimeNoOptionalArgs___")]
    public static extern IntPtr FbxTime_FromTimeNoOptionalArgs(int hours, int minutes, int seconds, int frames, int fields, int residual, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_FromTimeStringNoOptionalArgs___")]
    public static extern IntPtr FbxTime_FromTimeStringNoOptionalArgs(string time, int mode, int protocol);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetFrameRate___")] public static extern double FbxTime_GetFrameRate(int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_ConvertFrameRateToTimeMode__SWIG_1___")] public static extern int FbxTime_ConvertFrameRateToTimeMode(double rate);
    [DllImport(Lib, EntryPoint = P + "FbxTime_IsDropFrame__SWIG_0___")] public static extern int FbxTime_IsDropFrame(int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetOneFrameValue__SWIG_0___")] public static extern long FbxTime_GetOneFrameValue(int mode);

    [DllImport(Lib, EntryPoint = P + "FbxTime_GetRaw___")] public static extern long FbxTime_GetRaw(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetMilliSeconds___")] public static extern long FbxTime_GetMilliSeconds(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetSecondDouble___")] public static extern double FbxTime_GetSecondDouble(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetFrameCount__SWIG_0___")] public static extern long FbxTime_GetFrameCount(IntPtr self, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetFrameSeparator__SWIG_0___")] public static extern byte FbxTime_GetFrameSeparator(IntPtr self, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetFramedTime__SWIG_0___")] public static extern IntPtr FbxTime_GetFramedTime(IntPtr self, int round);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetTime__SWIG_0___")]
    public static extern int FbxTime_GetTime(IntPtr self, out int hours, out int minutes, out int seconds, out int frames,
                                             out int fields, out int residual, int mode);
    [DllImport(Lib, EntryPoint = P + "FbxTime_GetTimeStringNoOptionalArgs___")]
    public static extern IntPtr FbxTime_GetTimeStringNoOptionalArgs(IntPtr self, int start, int end, int mode, int protocol);

    [DllImport(Lib, EntryPoint = P + "new_FbxTimeSpan__SWIG_0___")] public static extern IntPtr new_FbxTimeSpan();
    [DllImport(Lib, EntryPoint = P + "new_FbxTimeSpan__SWIG_1___")] public static extern IntPtr new_FbxTimeSpan(IntPtr start, IntPtr stop);
    [DllImport(Lib, EntryPoint = P + "delete_FbxTimeSpan___")] public static extern void delete_FbxTimeSpan(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_GetStart___")] public static extern IntPtr FbxTimeSpan_GetStart(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_GetStop___")] public static extern IntPtr FbxTimeSpan_GetStop(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_Set___")] public static extern void FbxTimeSpan_Set(IntPtr self, IntPtr start, IntPtr stop);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_GetDirection___")] public static extern int FbxTimeSpan_GetDirection(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_GetSignedDuration___")] public static extern IntPtr FbxTimeSpan_GetSignedDuration(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_GetDuration___")] public static extern IntPtr FbxTimeSpan_GetDuration(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_IsInside___")] public static extern int FbxTimeSpan_IsInside(IntPtr self, IntPtr time);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan_Intersect___")] public static extern IntPtr FbxTimeSpan_Intersect(IntPtr self, IntPtr other);
    [DllImport(Lib, EntryPoint = P + "FbxTimeSpan__equals___")] public static extern int FbxTimeSpan__equals(IntPtr self, IntPtr other);
}

static class Time {
    // Kit time modes and text elements the checks use.
    const int DefaultMode = 0, Frames30 = 6, Frames30Drop = 7, NtscDrop = 8, Frames24 = 11;
    const int Hours = 0, Frames = 3, Smpte = 0;

    static IntPtr Own(IntPtr time) { return Host.Own(time, Native.delete_FbxTime); }
    static IntPtr OwnSpan(IntPtr span) { return Host.Own(span, Native.delete_FbxTimeSpan); }
    static long Raw(IntPtr time) { return Native.FbxTime_GetRaw(time); }

    [CheckGroup]
    static void Counts() {
        Check.Equal("new FbxTime is 0", 0L, Raw(Own(Native.new_FbxTime())));
        // Values beyond 32 bits show a count cut short anywhere on the way.
        foreach (long raw in new[] {0x123456789ABCL, -0x123456789ABCL, long.MaxValue, long.MinValue})
            Check.Equal("raw count round trip " + raw, raw, Raw(Own(Native.FbxTime_FromRaw(raw))));
        Check.Equal("1 ms is 141120 units", 141120L, Raw(Own(Native.FbxTime_FromMilliSeconds(1))));
        Check.Equal("ms of -141119 truncate to 0", 0L, Native.FbxTime_GetMilliSeconds(Own(Native.FbxTime_FromRaw(-141119))));
        Check.Equal("ms of -141120 is -1", -1L, Native.FbxTime_GetMilliSeconds(Own(Native.FbxTime_FromRaw(-141120))));
        Check.Near("seconds round trip", 1.5, Native.FbxTime_GetSecondDouble(Own(Native.FbxTime_FromSecondDouble(1.5))));
        Check.Equal("frames round trip at 24 fps", 5000000000L,
                    Native.FbxTime_GetFrameCount(Own(Native.FbxTime_FromFrame(5000000000L, Frames24)), Frames24));
        Check.Near("30 fps", 30.0, Native.FbxTime_GetFrameRate(Frames30));
        Check.Equal("24 fps is its mode", Frames24, Native.FbxTime_ConvertFrameRateToTimeMode(24.0));
        Check.Equal("30 drop is a drop-frame mode", 1, Native.FbxTime_IsDropFrame(Frames30Drop));
        Check.Equal("30 is not", 0, Native.FbxTime_IsDropFrame(Frames30));
        Check.Equal("one frame at 30 fps is a thirtieth of a second", Raw(Own(Native.FbxTime_FromSecondDouble(1.0))) / 30,
                    Native.FbxTime_GetOneFrameValue(Frames30));
    }

    [CheckGroup]
    static void ClockTimes() {
        IntPtr time = Own(Native.FbxTime_FromTimeNoOptionalArgs(1, 2, 3, 4, 0, 0, Frames30));
        int hours, minutes, seconds, frames, fields, residual;
        Check.Equal("GetTime succeeds", 1, Native.FbxTime_GetTime(time, out hours, out minutes, out seconds, out frames,
                                                                   out fields, out residual, Frames30));
        Check.Equal("GetTime parts", "1 2 3 4 0 0", string.Join(" ", hours, minutes, seconds, frames, fields, residual));
        Check.Equal("time text", "01:02:03:04",
                    Host.Text(Native.FbxTime_GetTimeStringNoOptionalArgs(time, Hours, Frames, Frames30, Smpte)));
        IntPtr parsed = Own(Native.FbxTime_FromTimeStringNoOptionalArgs("01:02:03:04", Frames30, Smpte));
        Check.Equal("time text parses back", Raw(time), Raw(parsed));
        Check.Equal("frame separator", (byte)':', Native.FbxTime_GetFrameSeparator(time, Frames30));
        Check.Equal("drop-frame separator", (byte)';', Native.FbxTime_GetFrameSeparator(time, Frames30Drop));

        // NTSC drop-frame labels skip frames 0 and 1 of each minute but every tenth.
        IntPtr minute = Own(Native.FbxTime_FromFrame(1800, NtscDrop));
        Check.Equal("NTSC frames in raw units", 1800L * 4708704, Raw(minute));
        Check.Equal("drop-frame label", "00:01:00;02", Host.Text(Native.FbxTime_GetTimeStringNoOptionalArgs(minute, Hours, Frames, NtscDrop, Smpte)));
        Native.FbxTime_GetTime(minute, out hours, out minutes, out seconds, out frames, out fields, out residual, NtscDrop);
        Check.Equal("drop-frame parts", "0 1 0 2", string.Join(" ", hours, minutes, seconds, frames));

        // Framing works in the global mode; a false boolean must arrive false.
        long frame = Native.FbxTime_GetOneFrameValue(DefaultMode);
        IntPtr late = Own(Native.FbxTime_FromRaw(frame * 10 + frame * 3 / 4));
        Check.Equal("framed time cut to the frame", frame * 10, Raw(Own(Native.FbxTime_GetFramedTime(late, 0))));
        Check.Equal("framed time rounded to the frame", frame * 11, Raw(Own(Native.FbxTime_GetFramedTime(late, 1))));
        Check.Reports("times report nothing");
    }

    [CheckGroup]
    static void Spans() {
        IntPtr ten = Own(Native.FbxTime_FromRaw(10)), five = Own(Native.FbxTime_FromRaw(5)), seven = Own(Native.FbxTime_FromRaw(7));
        IntPtr backwards = OwnSpan(Native.new_FbxTimeSpan(ten, five));
        Check.Equal("span start", 10L, Raw(Own(Native.FbxTimeSpan_GetStart(backwards))));
        Check.Equal("span stop", 5L, Raw(Own(Native.FbxTimeSpan_GetStop(backwards))));
        Check.Equal("backwards direction", -1, Native.FbxTimeSpan_GetDirection(backwards));
        Check.Equal("signed duration", -5L, Raw(Own(Native.FbxTimeSpan_GetSignedDuration(backwards))));
        Check.Equal("duration", 5L, Raw(Own(Native.FbxTimeSpan_GetDuration(backwards))));

        IntPtr forwards = OwnSpan(Native.new_FbxTimeSpan(five, ten));
        Check.Equal("forward direction", 1, Native.FbxTimeSpan_GetDirection(forwards));
        Check.Equal("7 inside 5..10", 1, Native.FbxTimeSpan_IsInside(forwards, seven));
        IntPtr copy = OwnSpan(Native.new_FbxTimeSpan(five, ten));
        Check.Equal("equal spans", 1, Native.FbxTimeSpan__equals(forwards, copy));
        Check.Equal("unequal spans", 0, Native.FbxTimeSpan__equals(forwards, backwards));
        IntPtr empty = OwnSpan(Native.new_FbxTimeSpan());
        Check.Equal("new span starts at 0", 0L, Raw(Own(Native.FbxTimeSpan_GetStart(empty))));
        IntPtr late = OwnSpan(Native.new_FbxTimeSpan(seven, Own(Native.FbxTime_FromRaw(20))));
        IntPtr overlap = OwnSpan(Native.FbxTimeSpan_Intersect(forwards, late));
        Check.Equal("intersection start", 7L, Raw(Own(Native.FbxTimeSpan_GetStart(overlap))));
        Check.Equal("intersection stop", 10L, Raw(Own(Native.FbxTimeSpan_GetStop(overlap))));

        Native.FbxTimeSpan_Set(forwards, seven, IntPtr.Zero);
        Check.Reported("Set with a null stop reports", "Attempt to dereference null FbxTime");
        Check.Equal("... and changes nothing", 5L, Raw(Own(Native.FbxTimeSpan_GetStart(forwards))));
        Check.Equal("span from a null start", IntPtr.Zero, Native.new_FbxTimeSpan(IntPtr.Zero, ten));
        Check.Reported("span from a null start reports", "Attempt to dereference null FbxTime");
    }

    [CheckGroup]
    static void NullValueObjects() {
        Check.Equal("separator of null", (byte)0, Native.FbxTime_GetFrameSeparator(IntPtr.Zero, DefaultMode));
        Check.Reported("separator of null reports", "'this' is null (FbxTime)", "this");
        Check.Equal("raw of null", 0L, Native.FbxTime_GetRaw(IntPtr.Zero));
        Check.Reported("raw of null reports", "'this' is null (FbxTime)", "this");
        Native.delete_FbxTime(IntPtr.Zero);
        Check.Reported("deleting a null time reports", "'this' is null (FbxTime)", "this");
        Native.delete_FbxTimeSpan(IntPtr.Zero);
        Check.Reported("deleting a null span reports", "'this' is null (FbxTimeSpan)", "this");
        Check.Equal("intersect with null", IntPtr.Zero, Native.FbxTimeSpan_Intersect(OwnSpan(Native.new_FbxTimeSpan()), IntPtr.Zero));
        Check.Reported("intersect with null reports", "FbxTimeSpan const & type is null");
    }
}

}  // namespace VantrelHost
