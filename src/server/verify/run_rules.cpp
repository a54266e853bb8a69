#include "verify/run_rules.h"

bool on_ticket_seed(const ReplayReport& report, const Ticket& ticket) {
    // A daily game carries the day seed its levels came from; the run's own seed is the player's.
    return report.daily && report.day_seed == ticket.seed;
}

bool on_ticket_nonce(const ReplayReport& report, const Ticket& ticket) {
    // The daily game seeds its random source from the nonce just before the game begins: no draw between.
    return ticket.nonce != 0 && report.daily_random_seed == ticket.nonce && report.daily_random_draws == 0;
}

std::optional<std::string> run_refusal(const ReplayReport& report, const Ticket& ticket, int64_t now,
                                       double slack_seconds) {
    switch (report.outcome) {
        case ReplayOutcome::refused:
            return report.message;
        case ReplayOutcome::differs:
            return "the recording does not replay as recorded: " + report.message;
        case ReplayOutcome::cut_short:
            return std::string("the recording ends before its game does");
        case ReplayOutcome::stopped:
        case ReplayOutcome::as_recorded:
            break;
    }
    // A game left with its window closed or by a signal ends with the end mark where it stopped, the
    // file whole: it stands at the score its replay reached there. A cut or damaged file has no such
    // end and is cut short above.
    const bool stopped = report.outcome == ReplayOutcome::stopped;
    if (!on_ticket_seed(report, ticket)) return std::string("the recording was not played on this ticket's maze");
    if (!on_ticket_nonce(report, ticket))
        return std::string("the recording was not played on this ticket: each ticket plays a game of its own");
    if (stopped && report.games != 0) return std::string("the recording goes on after its game and stops in another");
    if (!stopped && report.games != 1)
        return "a run must hold exactly one whole game; this recording holds " + std::to_string(report.games);
    const double since_ticket = static_cast<double>(now - ticket.issued_at);
    if (report.played_seconds > since_ticket + slack_seconds)
        return std::string("the recording's play time does not fit between the ticket and the upload");
    return std::nullopt;
}
