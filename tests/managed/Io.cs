// The host's import and export set-up: option paths, settings, importers and
// exporters, header records and the progress director, bound as the product's
// host binds them. Checks that depend on the FBX entries being registered
// take whichever branch the library offers.
using System;
using System.IO;
using System.Runtime.InteropServices;

namespace VantrelHost {

static partial class Native {
    [UnmanagedFunctionPointer(CallingConvention.Cdecl)]
    public delegate int ProgressDelegate(float percentage, IntPtr status);

    [DllImport(Lib, EntryPoint = P + "IOSROOT_get___")] public static extern IntPtr IOSROOT_get();
    [DllImport(Lib, EntryPoint = P + "IMP_FBX_MATERIAL_get___")] public static extern IntPtr IMP_FBX_MATERIAL_get();
    [DllImport(Lib, EntryPoint = P + "IMP_FBX_EXTRACT_EMBEDDED_DATA_get___")] public static extern IntPtr IMP_FBX_EXTRACT_EMBEDDED_DATA_get();
    [DllImport(Lib, EntryPoint = P + "EXP_FBX_EMBEDDED_get___")] public static extern IntPtr EXP_FBX_EMBEDDED_get();
    [DllImport(Lib, EntryPoint = P + "EXP_FBX_GLOBAL_SETTINGS_get___")] public static extern IntPtr EXP_FBX_GLOBAL_SETTINGS_get();

    [DllImport(Lib, EntryPoint = P + "FbxManager_GetIOSettings___")] public static extern IntPtr FbxManager_GetIOSettings(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxManager_SetIOSettings___")] public static extern void FbxManager_SetIOSettings(IntPtr self, IntPtr pIOSettings);
    [DllImport(Lib, EntryPoint = P + "FbxManager_GetIOPluginRegistry___")] public static extern IntPtr FbxManager_GetIOPluginRegistry(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOSettings_Create__SWIG_0___")] public static extern IntPtr FbxIOSettings_Create__SWIG_0(IntPtr pManager, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxIOSettings_SetBoolProp___")] public static extern void FbxIOSettings_SetBoolProp(IntPtr self, string pName, int value);
    [DllImport(Lib, EntryPoint = P + "FbxImporter_Create__SWIG_0___")] public static extern IntPtr FbxImporter_Create__SWIG_0(IntPtr pManager, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxExporter_Create__SWIG_0___")] public static extern IntPtr FbxExporter_Create__SWIG_0(IntPtr pManager, string pName);
    [DllImport(Lib, EntryPoint = P + "FbxIOBase_Initialize__SWIG_0___")] public static extern int FbxIOBase_Initialize__SWIG_0(IntPtr self, string pFileName, int pFileFormat, IntPtr pIOSettings);
    [DllImport(Lib, EntryPoint = P + "FbxIOBase_GetFileName___")] public static extern IntPtr FbxIOBase_GetFileName(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOBase_GetStatus___")] public static extern IntPtr FbxIOBase_GetStatus(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxImporter_GetFileVersion___")] public static extern void FbxImporter_GetFileVersion(IntPtr self, out int pMajor, out int pMinor, out int pRevision);
    [DllImport(Lib, EntryPoint = P + "FbxImporter_Import___")] public static extern int FbxImporter_Import(IntPtr self, IntPtr pDocument);
    [DllImport(Lib, EntryPoint = P + "FbxIOPluginRegistry_FindWriterIDByDescription___")] public static extern int FbxIOPluginRegistry_FindWriterIDByDescription(IntPtr self, string pDesc);
    [DllImport(Lib, EntryPoint = P + "FbxExporter__getCurrentWritableVersionsLength___")] public static extern int FbxExporter__getCurrentWritableVersionsLength(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxExporter__getCurrentWritableVersionByIndex___")] public static extern IntPtr FbxExporter__getCurrentWritableVersionByIndex(IntPtr self, int index);
    [DllImport(Lib, EntryPoint = P + "new_FbxIOFileHeaderInfo___")] public static extern IntPtr new_FbxIOFileHeaderInfo();
    [DllImport(Lib, EntryPoint = P + "delete_FbxIOFileHeaderInfo___")] public static extern void delete_FbxIOFileHeaderInfo(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOFileHeaderInfo_mCreator_get___")] public static extern IntPtr FbxIOFileHeaderInfo_mCreator_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxIOFileHeaderInfo_mFileVersion_get___")] public static extern int FbxIOFileHeaderInfo_mFileVersion_get(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "new_FbxSharpProgressCallback___")] public static extern IntPtr new_FbxSharpProgressCallback();
    [DllImport(Lib, EntryPoint = P + "delete_FbxSharpProgressCallback___")] public static extern void delete_FbxSharpProgressCallback(IntPtr self);
    [DllImport(Lib, EntryPoint = P + "FbxSharpProgressCallback_director_connect___")] public static extern void FbxSharpProgressCallback_director_connect(IntPtr self, ProgressDelegate callback);
    [DllImport(Lib, EntryPoint = P + "FbxSharpProgressCallback_Progress___")] public static extern int FbxSharpProgressCallback_Progress(IntPtr self, float percentage, string status);
}

static class Io {
    [CheckGroup]
    static void OptionPaths() {
        var paths = new[] {
            Tuple.Create((Func<IntPtr>)Native.IOSROOT_get, "IOSRoot"),
            Tuple.Create((Func<IntPtr>)Native.IMP_FBX_MATERIAL_get, "Import|AdvOptGrp|FileFormat|Fbx|Material"),
            Tuple.Create((Func<IntPtr>)Native.IMP_FBX_EXTRACT_EMBEDDED_DATA_get, "Import|AdvOptGrp|FileFormat|Fbx|ExtractEmbeddedData"),
            Tuple.Create((Func<IntPtr>)Native.EXP_FBX_EMBEDDED_get, "Export|AdvOptGrp|Fbx|EMBEDDED"),
            Tuple.Create((Func<IntPtr>)Native.EXP_FBX_GLOBAL_SETTINGS_get, "Export|AdvOptGrp|Fbx|Global_Settings"),
        };
        foreach (var p in paths) Check.Equal("option path " + p.Item2, p.Item2, Host.Text(p.Item1()));
    }

    [CheckGroup]
    static void ImporterOnACorpusFile() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr settings = Host.Keep(Native.FbxIOSettings_Create__SWIG_0(manager, Host.Text(Native.IOSROOT_get())));
        Native.FbxManager_SetIOSettings(manager, settings);
        Check.Equal("the manager hands back its settings", settings, Host.Keep(Native.FbxManager_GetIOSettings(manager)));
        Native.FbxIOSettings_SetBoolProp(settings, Host.Text(Native.IMP_FBX_MATERIAL_get()), 0);
        Native.FbxIOSettings_SetBoolProp(settings, "Import|No|Such|Option", 1);
        Native.FbxIOSettings_SetBoolProp(settings, null, 1);
        Check.Reported("a null option path reports", "char is null", "pName");

        IntPtr importer = Host.Keep(Native.FbxImporter_Create__SWIG_0(manager, "importer"));
        string file = Path.Combine(Corpus.Folder ?? ".", "a_axes_7700_ascii.fbx");
        bool opened = Native.FbxIOBase_Initialize__SWIG_0(importer, file, -1, settings) != 0;
        Check.Equal("the importer keeps the file name", file, Host.Text(Native.FbxIOBase_GetFileName(importer)));
        Check.NotNull("the importer's status", Native.FbxIOBase_GetStatus(importer));
        if (opened) {
            int major, minor, revision;
            Native.FbxImporter_GetFileVersion(importer, out major, out minor, out revision);
            Check.Equal("file version of a 7700 file", "7.7.0", major + "." + minor + "." + revision);
        } else {
            Check.Equal("an importer that did not open the file imports nothing", 0, Native.FbxImporter_Import(importer, IntPtr.Zero));
        }
        Native.FbxManager_Destroy(manager);
        Check.Reports("the import set-up reports nothing else");
    }

    [CheckGroup]
    static void ExporterVersions() {
        IntPtr manager = Host.Keep(Native.FbxManager_Create());
        IntPtr exporter = Host.Keep(Native.FbxExporter_Create__SWIG_0(manager, "exporter"));
        Check.Equal("no writable versions before a writer is chosen", 0, Native.FbxExporter__getCurrentWritableVersionsLength(exporter));
        IntPtr registry = Native.FbxManager_GetIOPluginRegistry(manager);
        Check.NotNull("the manager's registry", registry);
        Check.Equal("an unknown description has no writer", -1,
                    Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "No such writer (*.none)"));
        int writer = Native.FbxIOPluginRegistry_FindWriterIDByDescription(registry, "fbx BINARY (*.FBX)");
        if (writer >= 0) {
            string file = Path.Combine(Path.GetTempPath(), "vantrel-managed-io.fbx");
            Check.Equal("initialised with the FBX writer", 1, Native.FbxIOBase_Initialize__SWIG_0(exporter, file, writer, IntPtr.Zero));
            Check.Equal("the FBX writer writes eight versions", 8, Native.FbxExporter__getCurrentWritableVersionsLength(exporter));
            Check.Equal("the newest first", "FBX202000", Host.Text(Native.FbxExporter__getCurrentWritableVersionByIndex(exporter, 0)));
        }
        Check.Equal("FindWriterIDByDescription on null", 0, Native.FbxIOPluginRegistry_FindWriterIDByDescription(IntPtr.Zero, "x"));
        Check.Reported("... reports", "'this' is null (FbxIOPluginRegistry)", "this");
        Native.FbxManager_Destroy(manager);
    }

    [CheckGroup]
    static void HeaderRecords() {
        IntPtr header = Native.new_FbxIOFileHeaderInfo();
        Check.NotNull("a new header record", header);
        Check.Equal("its file version", 0, Native.FbxIOFileHeaderInfo_mFileVersion_get(header));
        Check.Equal("its creator", "", Host.Text(Native.FbxIOFileHeaderInfo_mCreator_get(header)));
        Native.delete_FbxIOFileHeaderInfo(header);
        Native.delete_FbxIOFileHeaderInfo(IntPtr.Zero);
        Check.Reported("deleting null reports", "'this' is null (FbxIOFileHeaderInfo)", "this");
    }

    static int answer = 1;
    static string lastStatus;
    // Kept reachable while the library holds it.
    static readonly Native.ProgressDelegate progress = (percentage, status) => {
        lastStatus = Host.Text(status);
        return answer;
    };

    [CheckGroup]
    static void ProgressDirector() {
        IntPtr callback = Native.new_FbxSharpProgressCallback();
        Native.FbxSharpProgressCallback_director_connect(callback, progress);
        answer = 7;
        Check.Equal("any nonzero answer goes on", 1, Native.FbxSharpProgressCallback_Progress(callback, 10f, "reading"));
        Check.Equal("the status text reaches the host", "reading", lastStatus);
        answer = 0;
        Check.Equal("a zero answer stops", 0, Native.FbxSharpProgressCallback_Progress(callback, 20f, "more"));
        Native.FbxSharpProgressCallback_director_connect(IntPtr.Zero, progress);
        Check.Equal("Progress on null", 0, Native.FbxSharpProgressCallback_Progress(IntPtr.Zero, 1f, "x"));
        Check.Reported("... reports", "'this' is null (FbxSharpProgressCallback)", "this");
        Native.delete_FbxSharpProgressCallback(callback);
    }
}

}  // namespace VantrelHost
