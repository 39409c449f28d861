// The main window's routes, all inside the layout. "/" and any unknown path replace the
// location with "/library/all", adding no history entry.
import { Navigate, Route, Routes } from "react-router";
import { LibraryPage } from "./library-page";
import { MainLayout, type MainLayoutProps } from "./main-layout";
import { DEFAULT_PATH } from "./view-paths";

function ImportsPage() {
  return <section data-imports-page className="h-full" />;
}

export function AppRoutes(props: MainLayoutProps) {
  return (
    <Routes>
      <Route element={<MainLayout {...props} />}>
        <Route index element={<Navigate to={DEFAULT_PATH} replace />} />
        <Route path="library/:view/*" element={<LibraryPage />} />
        <Route path="collections/:collectionId/*" element={<LibraryPage />} />
        <Route path="imports" element={<ImportsPage />} />
        <Route path="*" element={<Navigate to={DEFAULT_PATH} replace />} />
      </Route>
    </Routes>
  );
}
