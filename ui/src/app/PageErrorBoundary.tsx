import { Component, type ReactNode } from "react";
import { TriangleAlert } from "lucide-react";
import { useTranslation } from "react-i18next";
import { Button, Card, EmptyState, PageContainer } from "../kit";
import { errorText } from "../lib/bridge";

function PageErrorCard({ error, onRetry }: { error: unknown; onRetry: () => void }) {
  const { t } = useTranslation("common");
  return (
    <PageContainer>
      <Card role="alert" className="border-l-2 border-destructive/60 p-2">
        <EmptyState
          icon={TriangleAlert}
          title={t("pageError.title")}
          description={<span className="font-mono text-xs break-words">{errorText(error)}</span>}
          action={
            <Button variant="outline" size="sm" onClick={onRetry}>
              {t("pageError.retry")}
            </Button>
          }
        />
      </Card>
    </PageContainer>
  );
}

/** Keeps a page that throws (or whose code fails to load) from blanking the whole window. */
export class PageErrorBoundary extends Component<{ children: ReactNode }, { error: unknown; failed: boolean }> {
  state = { error: null as unknown, failed: false };

  static getDerivedStateFromError(error: unknown) {
    return { error, failed: true };
  }

  componentDidCatch(error: unknown) {
    // Shown in the card; the developer console gets the stack as a warning, not an error.
    console.warn("page failed to render:", error);
  }

  render() {
    if (this.state.failed) {
      return <PageErrorCard error={this.state.error} onRetry={() => this.setState({ error: null, failed: false })} />;
    }
    return this.props.children;
  }
}
