// The main window's routes, all inside the layout. "/" and any unknown path replace the
// location with "/library/all", adding no history entry.
import { Navigate, Route, Routes } from "react-router";
import { XImportPage } from "../../capture/x-import/x-import-page";
import { LibraryPage } from "./library-page";
import { MainLayout, type MainLayoutProps } from "./main-layout";
import { DEFAULT_PATH } from "./view-paths";

export function AppRoutes(props: MainLayoutProps) {
  return (
    <Routes>
      <Route element={<MainLayout {...props} />}>
        <Route index element={<Navigate to={DEFAULT_PATH} replace />} />
        <Route path="library/:view/*" element={<LibraryPage />} />
        <Route path="collections/:collectionId/*" element={<LibraryPage />} />
        <Route path="imports" element={<XImportPage />} />
        <Route path="*" element={<Navigate to={DEFAULT_PATH} replace />} />
      </Route>
    </Routes>
  );
}
